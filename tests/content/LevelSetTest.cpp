// Where a served set's levels play: shipped places never move, new ids follow in the set's order.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "content/LevelFile.h"
#include "content/LevelSet.h"
#include "platform/FileUtil.h"

namespace {

// Turns places into short strings that can be compared and printed. A negative `served` means the
// shipped level plays and gives the bare id; otherwise the index into the served list is appended,
// as in Bonus@0.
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
    // In the second row Level 002 stays second but is taken from served entry 1, while Bonus,
    // entry 0, has no shipped place and goes after Level 003.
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

// The refused ids are an empty one, one of 65 characters, one with a path separator and one with a
// line break.
TEST(LevelSet, IdsAreShortPlainNames) {
    for (const char* ok : {"Level 001", "bonus-2", "a.b_c"}) EXPECT_TRUE(LevelSet::ValidId(ok)) << ok;
    for (const std::string& bad :
         {std::string(), std::string(65, 'a'), std::string("../x"), std::string("a\nb")})
        EXPECT_FALSE(LevelSet::ValidId(bad)) << bad;
}

}  // namespace

namespace {

// A temporary directory deleted with the object, also when a failed ASSERT leaves the test early.
// The error_code form of remove_all reports failure without throwing, which a destructor must not
// do.
struct Folder {
    std::string dir = FileUtil::MakeTempDir("level-set-test");
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const char* kLevel = R"({"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]},
    {"floorsList": [{"princess": true, "ListEnemy": [{"HP": 3}]}]}]})";

// The level goes in as raw JSON and the id unescaped, so a case can pass nested brackets or a path
// and still have a well-formed wrapper around it.
std::string Answer(long long version, const std::string& level = kLevel, const std::string& id = "Bonus") {
    return R"({"version": )" + std::to_string(version) + R"(, "levels": [{"id": ")" + id +
           R"(", "name": "B", "level": )" + level + "}]}";
}

// Drops directory and extension, so lists can be compared without knowing the temporary path.
std::vector<std::string> Stems(const std::vector<std::string>& files) {
    std::vector<std::string> out;
    for (auto& f : files) out.push_back(std::filesystem::path(f).stem().string());
    return out;
}

// Nothing here creates these files. The tests compare the paths and open just the served level.
const std::vector<std::string> kShipped = {"/shipped/Level 001.json", "/shipped/Level 002.json"};

TEST(LevelSetChoice, AGoodAnswerIsPlayedAndKeptForTheNextStart) {
    Folder data;
    auto played = LevelSet::Choose(Answer(4), data.dir, kShipped);
    EXPECT_EQ(played.source, "server");
    EXPECT_EQ(played.version, 4);
    // The served file is called served-0, not by its id Bonus, and follows the shipped ones.
    ASSERT_EQ(Stems(played.files), (std::vector<std::string>{"Level 001", "Level 002", "served-0"}));
    EXPECT_EQ(LevelFile::Load(played.files[2]).towers.size(), 2u);
    // The next start without a server plays the same set.
    auto later = LevelSet::Choose(std::nullopt, data.dir, kShipped);
    // This call got no answer, just the same folder, so version 4 has to come from what the first
    // call left there.
    EXPECT_EQ(later.source, "kept");
    EXPECT_EQ(later.version, 4);
    EXPECT_EQ(Stems(later.files), Stems(played.files));
}

// Every case runs twice, once with an empty folder and once with a good set already kept. In the
// size case the answer is valid JSON followed by enough spaces to pass the limit, so its length
// alone is at fault.
TEST(LevelSetChoice, EveryBadAnswerFallsBackToTheLastGoodSetThenTheShippedOne) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* what;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"no server", std::nullopt},
        {"a damaged answer", Answer(5).substr(0, 40)},
        {"not a set", R"({"version": 5})"},
        {"an invalid level", Answer(5, R"({"playerHP": 10, "towers": [{"player": false}]})")},
        {"an id that is a path", Answer(5, kLevel, "../../x")},
        {"nested 100,000 deep", deep},
        {"a level nested 100,000 deep", Answer(5, deep)},
        {"past the size limit", Answer(5) + std::string(LevelSet::kMaxSetBytes, ' ')},
    };
    for (const auto& c : cases) {
        Folder fresh;
        auto shipped = LevelSet::Choose(c.answer, fresh.dir, kShipped);
        EXPECT_EQ(shipped.source, "shipped") << c.what;
        EXPECT_EQ(shipped.files, kShipped) << c.what;
        EXPECT_FALSE(shipped.notes.empty()) << c.what;

        Folder kept;
        // Puts version 3 in the folder. The bad answers that carry a version say 5, so finding 3
        // afterwards shows that the older set was neither replaced nor lost.
        ASSERT_EQ(LevelSet::Choose(Answer(3), kept.dir, kShipped).source, "server");
        auto last = LevelSet::Choose(c.answer, kept.dir, kShipped);
        EXPECT_EQ(last.source, "kept") << c.what;
        EXPECT_EQ(last.version, 3) << c.what;
    }
}

TEST(LevelSetChoice, ADamagedKeptSetGivesTheShippedLevels) {
    Folder data;
    // Cut off in the middle of a key, as an interrupted write might leave it. WriteAtomic returns
    // an empty string on success.
    ASSERT_EQ(FileUtil::WriteAtomic(FileUtil::Join(data.dir, "level-set.json"), "{\"version\": 2, \"lev"),
              "");
    auto played = LevelSet::Choose(std::nullopt, data.dir, kShipped);
    EXPECT_EQ(played.source, "shipped");
    EXPECT_EQ(played.files, kShipped);
}

}  // namespace
