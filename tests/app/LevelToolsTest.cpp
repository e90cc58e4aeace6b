// The level tool's checks and search on small levels written here.

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "app/towerhero-levels/SimSearch.h"
#include "app/towerhero-sim/Simulator.h"
#include "levelrules/LevelTools.h"
#include "tests/app/LevelScratch.h"

namespace {

using level_scratch::Write;

// Runs the level tool's solver, validator, solutions reader and generator on small inputs and
// checks their answers. Solve works from a level file on disk, so its levels go through Write
// first, and the list it finds is replayed in the simulator as proof. Validate and ParseSolutions
// work on text held in memory, and the refusals are matched by how their messages begin. Generated
// levels are written out and parsed back before they are validated.
TEST(LevelTools, SolveFindsTheOnlyWinningOrderAndItWins) {
    // 10 must take the 5 before the 12; the other order loses.
    std::string file = Write(R"({"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]},
        {"floorsList": [{"ListEnemy": [{"HP": 12}]}, {"ListEnemy": [{"HP": 5}]}, {"princess": true}]}]})");
    auto found = LevelTools::Solve(file, {.maxDrops = 3});
    // Stops here when nothing was found, since *found is read below.
    ASSERT_TRUE(found.has_value());
    SimOptions options;
    options.levelFile = file;
    // The solver's answer is drop list text, the same form ParseDrops reads, so it is judged by
    // playing it and not by comparing it with one fixed list.
    options.drops = ParseDrops(*found);
    EXPECT_EQ(Simulate(options).result, "win") << *found;
}

TEST(LevelTools, SolveReportsNoneForAnUnwinnableLevel) {
    // 10 beats neither guard: equal numbers lose, and 50 is far above him, so a larger maxDrops
    // would not help.
    std::string file = Write(R"({"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]},
        {"floorsList": [{"ListEnemy": [{"HP": 10}]}, {"princess": true, "ListEnemy": [{"HP": 50}]}]}]})");
    EXPECT_FALSE(LevelTools::Solve(file, {.maxDrops = 3}).has_value());
}

TEST(LevelTools, ValidateNamesKeyAndGateMistakesByTower) {
    struct Case {
        const char* json;
        const char* expected;  // empty: no problem
    } cases[] = {
        {R"({"playerHP": 5, "towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"key": true}, {"locked": true, "princess": true}]}]})",
         ""},
        {R"({"playerHP": 5, "towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"key": true}]}, {"floorsList": [{"locked": true, "princess": true}]}]})",
         "towers[1]: a key but no locked floor"},
        {R"({"playerHP": 5, "towers": [{"player": true, "floorsList": [{"ListObs": [{"HP": 3}]}]}, {"floorsList": [{"princess": true}]}]})",
         "towers[0].floorsList[0]: the hero's own tower"},
        {R"({"playerHP": 0, "towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"princess": true}]}]})",
         "playerHP"},
    };
    // Only the first problem is compared, and only its start. The second case keeps the key and
    // the locked floor in different towers, because a key serves its own tower alone.
    for (auto& c : cases) {
        auto problems = LevelTools::Validate(LevelFile::Parse(c.json, "Level 001.json"));
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(problems.empty()) << c.json;
        } else {
            ASSERT_FALSE(problems.empty()) << c.json;
            EXPECT_EQ(problems.front().rfind(c.expected, 0), 0u) << problems.front();
        }
    }
}

TEST(LevelTools, ASolutionsFileIsOneObjectOfDropListsOrRefusedNamingTheEntry) {
    EXPECT_EQ(LevelTools::ParseSolutions(R"({"Level 001.json": "1:0,1:1"})", "s.json"),
              (std::map<std::string, std::string>{{"Level 001.json", "1:0,1:1"}}));
    // The brackets balance, so it is the depth that gets this text refused, not a missing end.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        std::string text, says;
    } cases[] = {
        {R"({"Level 001.json": "1:x"})", "s.json: \"Level 001.json\": bad drop \"1:x\""},
        {R"({"Level 001.json": 7})", "s.json: \"Level 001.json\": expected a drop list string"},
        {R"(["1:0"])", "s.json: expected an object"},
        {deep, "s.json: [0][0]: nested deeper than 2 levels"},
        {"{\"Level 001.json\": \"1:0\"", "s.json: "},
    };
    for (const Case& c : cases) {
        try {
            // Returning normally is the failure here. An exception that is not a
            // std::runtime_error passes the catch below and fails the test too.
            LevelTools::ParseSolutions(c.text, "s.json");
            ADD_FAILURE() << c.says << ": was read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.says, 0), 0u) << e.what();
            // Keeps a message from quoting its input back: the deep case alone is 200,000
            // characters long.
            EXPECT_LT(std::string(e.what()).size(), 300u) << c.says;
        }
    }
}

TEST(LevelTools, GeneratedLevelsParseBackAndAreValid) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        LevelDefinition level = LevelTools::Generate(seed, 2, 2);
        // Validating the level read back, not the one generated, also catches a field that Write
        // or Parse would lose.
        LevelDefinition again = LevelFile::Parse(LevelFile::Write(level), "Level 001.json");
        EXPECT_EQ(again.towers.size(), 3u);
        EXPECT_TRUE(LevelTools::Validate(again).empty());
    }
}

}  // namespace
