// Where a served set's levels play: shipped places never move, new ids follow in the set's order.

#include <gtest/gtest.h>

#include "content/LevelSet.h"

namespace {

std::vector<std::string> Ids(const std::vector<LevelSet::Place>& places) {
    std::vector<std::string> out;
    for (auto& p : places) out.push_back(p.id + (p.served < 0 ? "" : "@" + std::to_string(p.served)));
    return out;
}

TEST(LevelSet, ShippedLevelsKeepTheirPlacesAndNewOnesFollowInTheSetsOrder) {
    const std::vector<std::string> shipped = {"Level 001", "Level 002", "Level 003"};
    struct Case {
        std::vector<std::string> served;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{}, {"Level 001", "Level 002", "Level 003"}},
        // A replaced shipped level plays at its own place, wherever the set lists it.
        {{"Bonus", "Level 002"}, {"Level 001", "Level 002@1", "Level 003", "Bonus@0"}},
        {{"B", "A"}, {"Level 001", "Level 002", "Level 003", "B@0", "A@1"}},
        // An id given twice plays once, at its first entry.
        {{"A", "A"}, {"Level 001", "Level 002", "Level 003", "A@0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Ids(LevelSet::Order(shipped, c.served)), c.order);
}

TEST(LevelSet, IdsAreShortPlainNames) {
    for (const char* ok : {"Level 001", "bonus-2", "a.b_c"}) EXPECT_TRUE(LevelSet::ValidId(ok)) << ok;
    for (const std::string bad :
         {std::string(), std::string(65, 'a'), std::string("../x"), std::string("a\nb")})
        EXPECT_FALSE(LevelSet::ValidId(bad)) << bad;
}

}  // namespace
