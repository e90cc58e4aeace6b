// The publish verdict the game server and the level tools share: each way a level can be unfit
// names the reason, a fit one carries its shortest list and difficulty.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/match/DropList.h"
#include "levelrules/LevelCheck.h"
#include "tests/common/LevelJson.h"

namespace {

// 10 must take the 5 (or the 3 and the 5) before the 14, and needs all three to pass 31.
const char* kWinnable = R"({"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]},
    {"floorsList": [{"ListEnemy": [{"HP": 14}]}, {"ListEnemy": [{"HP": 5}]}, {"ListEnemy": [{"HP": 3}]},
                    {"princess": true, "ListEnemy": [{"HP": 31}]}]}]})";

TEST(LevelCheck, AWinnableLevelIsPublishableWithItsShortestListAndDifficulty) {
    const auto r = nlohmann::json::parse(LevelCheck::Check(kWinnable, "Level 001"));
    EXPECT_TRUE(r["loaded"]);
    EXPECT_TRUE(r["publishable"]) << r.dump();
    EXPECT_TRUE(r["errors"].empty());
    EXPECT_TRUE(r["solution"]["winnable"]);
    EXPECT_EQ(r["solution"]["count"], 4);
    const auto drops = DropList::Parse(r["solution"]["drops"].get<std::string>());
    EXPECT_EQ(
        LevelCheck::ModelSays(LevelFile::Parse(kWinnable, "Level 001"), drops, LevelTools::CheckedScreens()),
        "win");
    EXPECT_GE(r["difficulty"]["score"].get<int>(), 1);
    EXPECT_FALSE(r.contains("reason"));
}

TEST(LevelCheck, EachUnfitLevelNamesWhy) {
    struct Case {
        const char* what;
        std::string text;
        bool loaded;
        const char* reasonHas;
    };
    const Case cases[] = {
        {"cut short", R"({"playerHP": 10, "towers": [)", false, "not valid JSON"},
        {"nested past the bound", std::string(100000, '['), false, "nested deeper"},
        {"past a file's size", R"({"playerHP": 10, "towers": [], "x": ")" + std::string(1 << 20, 'a') + "\"}",
         false, "larger than"},
        {"unknown field", R"({"playerHP": 10, "lives": 3, "towers": []})", false, "unknown field"},
        {"enemy kind out of range",
         R"({"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]},
             {"floorsList": [{"princess": true, "ListEnemy": [{"HP": 3, "enemiesPrefab": 40}]}]}]})",
         true, "names no enemy"},
        // Every value is played side by side: two billion of them are more than the search holds.
        {"a bonus weapon of two billion values",
         R"({"playerHP": 10, "weaponValueMin": 1, "weaponValueMax": 2000000000,
             "towers": [{"player": true, "floorsList": [{}]},
                        {"floorsList": [{"ListEnemy": [{"HP": 5}]}, {"princess": true, "ListEnemy": [{"HP": 12}]}]}]})",
         true, "within the search's bounds"},
        {"too strong to beat",
         R"({"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]},
             {"floorsList": [{"princess": true, "ListEnemy": [{"HP": 30}]}]}]})",
         true, "no winning drop list"},
    };
    for (const auto& c : cases) {
        const auto r = nlohmann::json::parse(LevelCheck::Check(c.text, "Level 007"));
        EXPECT_EQ(r["loaded"], c.loaded) << c.what << ": " << r.dump();
        EXPECT_FALSE(r["publishable"]) << c.what;
        EXPECT_NE(r.value("reason", "").find(c.reasonHas), std::string::npos) << c.what << ": " << r.dump();
    }
}

// A level of bonus chests is played without the hero's number on show, so a drop he can make that
// loses is a note naming the level, the drop and the list before it; where a goal decides, the
// number shows and the same drop is the player's own call.
TEST(LevelCheck, WhereTheHerosNumberIsHiddenEachDropThatLosesIsANote) {
    using level_json::Tower;
    // 10 beats the 5 (15), takes the trap (7) and then cannot beat the 9; the 9 first is safe.
    const std::string risky = Tower(R"({"ListEnemy": [{"HP": 5}], "ListObs": [{"HP": -8}], "sortType": "EO"},
                                       {"ListEnemy": [{"HP": 9}]})");
    const std::string safe = Tower(R"({"ListEnemy": [{"HP": 5}]}, {"ListEnemy": [{"HP": 9}]})");
    const std::string chests = Tower(R"({"levelBonusChest": true})");
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"a trap that leaves him below an enemy",
         level_json::Level(10, risky + ", " + chests),
         {"Level 030: the hero's number is hidden, yet drop 3 (after 1:0,1:0) on 1:1 loses: at 7 he meets "
          "an enemy of 9"}},
        {"every order wins", level_json::Level(10, safe + ", " + chests), {}},
        {"a princess decides", level_json::Level(10, risky + ", " + Tower(R"({"princess": true})")), {}},
    };
    for (const auto& c : cases) {
        const auto r = nlohmann::json::parse(LevelCheck::Check(c.text, "Level 030"));
        EXPECT_TRUE(r["publishable"]) << c.what << ": " << r.dump();
        EXPECT_EQ(r["notes"].get<std::vector<std::string>>(), c.notes) << c.what;
    }
}

// A search for losing drops that runs out of positions or work, whether over one long play or over
// many values of the bonus weapon, never reads as a level without any.
TEST(LevelCheck, AHiddenNumberSearchStoppedAtItsBoundSaysSo) {
    const std::string towers =
        level_json::Tower(R"({"ListEnemy": [{"HP": 5}]}, {"ListEnemy": [{"HP": 9}]})") + ", " +
        level_json::Tower(R"({"levelBonusChest": true})");
    struct Case {
        const char* what;
        std::string text;
        LevelCheck::SearchBound bound;
        const char* says;
    };
    const Case cases[] = {
        {"positions", level_json::Level(10, towers), {.positions = 2}, "stopped at 2 positions"},
        {"work over a million weapon values",
         level_json::Level(10, towers, R"(, "weaponValueMin": 1, "weaponValueMax": 1000000)"),
         {.work = 1'000'000},
         "stopped at its bound of work"},
    };
    for (const auto& c : cases) {
        const auto notes = LevelCheck::HiddenNumberNotes(LevelFile::Parse(c.text, "Level 030"), c.bound);
        ASSERT_EQ(notes.size(), 1u) << c.what;
        EXPECT_NE(notes[0].find(c.says), std::string::npos) << c.what << ": " << notes[0];
    }
}

}  // namespace
