// Solving, measuring and generating on the rule model, each answer confirmed by the simulator.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "app/towerhero-levels/CrossCheck.h"
#include "app/towerhero-levels/ModelTools.h"
#include "app/towerhero-sim/Simulator.h"
#include "levelrules/GameGeometry.h"
#include "levelrules/Solver.h"
#include "platform/FileUtil.h"
#include "tests/app/LevelScratch.h"

namespace {

using level_scratch::Temp;
using level_scratch::Write;

// Replays the model's drops in the simulator and returns its result word. A win confirms that the
// rule model and the simulated game agree on this list. A drop to a tower the level lacks throws
// SimInputError instead.
std::string SimulatorSays(const std::string& file, const std::vector<RuleModel::Drop>& drops) {
    SimOptions options;
    options.levelFile = file;
    for (auto& d : drops) options.drops.push_back({d.tower, d.floor});
    return Simulate(options).result;
}

RuleModel::Level Model(const std::string& file) {
    return RuleModel::Model(LevelFile::Load(file));
}

// 10 must take the 5 (or the 3 and the 5) before the 14, and needs all three to pass 31.
const char* kOrderMatters = R"({"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]},
    {"floorsList": [{"ListEnemy": [{"HP": 14}]}, {"ListEnemy": [{"HP": 5}]}, {"ListEnemy": [{"HP": 3}]},
                    {"princess": true, "ListEnemy": [{"HP": 31}]}]}]})";

// One winning order is 5, 14, 3, princess: 10 grows to 15, 29 and 32, which beats 31. Taking 5, 3,
// 14 or 3, 5, 14 is just as short, so the test checks the length and not the list itself.
TEST(Solver, FindsAShortestWinningListThatTheSimulatorWins) {
    const std::string file = Write(kOrderMatters);
    Solver::Solution s = Solver::Solve(Model(file));
    ASSERT_TRUE(s.found);
    // 5, 14 and 3 are all needed to pass 31: four drops, the princess last.
    EXPECT_EQ(s.drops.size(), 4u) << DropList::Format(s.drops);
    // A found list need not win for every bonus weapon value; it does only when these two counts
    // are equal.
    EXPECT_EQ(s.winning, s.values);
    EXPECT_EQ(SimulatorSays(file, s.drops), "win") << DropList::Format(s.drops);
}

// The most the hero can reach is 10 + 4 = 14, short of 50. Here proven is set although found is
// not: no order wins. A search that stopped at a bound leaves both unset.
TEST(Solver, ProvesALevelUnwinnableAndSaysHowFarItGoes) {
    const std::string file = Write(R"({"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]},
        {"floorsList": [{"ListEnemy": [{"HP": 4}]}, {"princess": true, "ListEnemy": [{"HP": 50}]}]}]})");
    Solver::Solution s = Solver::Solve(Model(file));
    EXPECT_FALSE(s.found);
    EXPECT_TRUE(s.proven);
    EXPECT_NE(s.why.find("no higher than 14"), std::string::npos) << s.why;
}

// A level at the file's limits: 15 enemy towers of 64 floors, enemies and weapons taking turns.
std::string LevelAtTheLimits() {
    std::string towers = R"({"player": true, "floorsList": [{}]})";
    for (int t = 0; t < 15; ++t) {
        towers += R"(, {"floorsList": [)";
        // Even floors hold an enemy of 1 + f, from 1 up to 63, and odd floors a weapon of 1 to 3.
        // Floors 0 to 3 are enemy 1, weapon 2, enemy 3, weapon 1.
        for (int f = 0; f < 64; ++f)
            towers += std::string(f ? "," : "") +
                      (f % 2 ? R"({"ListObs": [{"HP": )" + std::to_string(1 + f % 3) + "}]}"
                             : R"({"ListEnemy": [{"HP": )" + std::to_string(1 + f) + "}]}");
        towers += "]}";
    }
    return R"({"playerHP": 5, "towers": [)" + towers + "]}";
}

// Each case sets one bound and leaves the other at its default, so the text in why must name the
// bound that was set. The 960 enemy floors can be taken in far too many orders to finish within
// either.
TEST(Solver, ALevelAtTheLimitsStopsAtTheMemoryOrWorkBoundWithNoAnswer) {
    const std::string file = Write(LevelAtTheLimits());
    const RuleModel::Level level = Model(file);
    struct Case {
        Solver::Bounds bounds;
        const char* says;
    } cases[] = {
        {{.maxBytes = 4 << 20}, "the positions kept reached 4 MB"},
        {{.maxWork = 20'000'000}, "the drops played reached the work bound"},
    };
    for (const Case& c : cases) {
        const Solver::Solution s = Solver::Solve(level, c.bounds);
        EXPECT_FALSE(s.found);
        EXPECT_FALSE(s.proven);
        EXPECT_NE(s.why.find(std::string("no answer within the bound: ") + c.says), std::string::npos)
            << s.why;
        // Stopped near the bound, not long past it.
        EXPECT_LT(s.bytes, c.bounds.maxBytes + (1 << 20));
        EXPECT_LT(s.work, c.bounds.maxWork + 20'000'000);
    }
    // The tool answers it with an exit code of its own.
    EXPECT_EQ(ModelTools::Run("solve", {file, "--max-mb", "4", "--screen", "1080x1920"}),
              ModelTools::kNoAnswerWithinBound);
}

TEST(Solver, TheBonusWeaponIsSolvedForItsWorstValueWithTheOddsGiven) {
    // The weapon lands on the first floor to move; only a weapon of 5 lets 14 pass 18, and the
    // princess stands behind the 18.
    const std::string level = R"({"playerHP": 10, "weaponValueMin": %d, "weaponValueMax": 6,
        "towers": [{"player": true, "floorsList": [{}]},
        {"floorsList": [{"ListEnemy": [{"HP": 1}]}, {"ListEnemy": [{"HP": 3}]}, {"ListEnemy": [{"HP": 18}]}]},
        {"floorsList": [{"princess": true}]}]})";
    // Taking the 1 and the 3 brings the hero from 10 to 14. A weapon of 5 makes 19 and passes 18;
    // a weapon of 4 only reaches 18, which is not enough. The maximum is exclusive: 5 to 6 gives
    // one value, 2 to 6 gives the four values 2, 3, 4 and 5. Only 5 wins, yet found is set in both
    // cases.
    struct Case {
        int min;
        int winning, values;
    } cases[] = {{5, 1, 1}, {2, 1, 4}};
    for (auto& c : cases) {
        char json[1024];
        // The level text is the format string, so a literal percent sign in it would have to be
        // doubled. The filled text must fit in 1024 bytes or it is cut short.
        std::snprintf(json, sizeof json, level.c_str(), c.min);
        const std::string file = Write(json);
        Solver::Solution s = Solver::Solve(Model(file));
        ASSERT_TRUE(s.found) << c.min;
        EXPECT_EQ(s.winning, c.winning) << c.min;
        EXPECT_EQ(s.values, c.values) << c.min;
    }
}

class ShippedLevelOnTheModel : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedLevelOnTheModel, IsSolvedAndTheSimulatorWinsTheList) {
    Solver::Solution s = Solver::Solve(Model(GetParam()));
    ASSERT_TRUE(s.found) << s.why;
    // One simulated run shows one outcome, so it is this count that covers the other weapon
    // values.
    EXPECT_EQ(s.winning, s.values);
    EXPECT_EQ(SimulatorSays(GetParam(), s.drops), "win") << DropList::Format(s.drops);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelOnTheModel,
                         ::testing::ValuesIn(LevelFile::ListFolder(std::string(TH_LEVELS_SOURCE_DIR) +
                                                                   "/assets/Resources/Prefab/Level")),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             // The parameter is a path; only its stem goes into the test name, so
                             // "Level 001" becomes Level_001.
                             std::string n = std::filesystem::path(p.param).stem().string();
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

TEST(Difficulty, CountsOrdersTrapsAndLengths) {
    // Legal orders include losing ones, each ending at the drop that loses. In the second case
    // they are 12; guard; 5, guard; and 5, 12, guard. The lengths are those of winning orders,
    // hence 3 and 3 although a loss can come on the first drop.
    struct Case {
        const char* json;
        double winning, legal;
        int shortest, longest, traps;
    } cases[] = {
        // One floor: one order, no way to go wrong.
        {R"({"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]},
            {"floorsList": [{"princess": true, "ListEnemy": [{"HP": 4}]}]}]})",
         1, 1, 1, 1, 0},
        // Only 5, 12, guard wins; 12 first, the guard first or the guard after the 5 lose: four
        // orders, and two occupants that end it when met too early.
        {R"({"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]},
            {"floorsList": [{"ListEnemy": [{"HP": 12}]}, {"ListEnemy": [{"HP": 5}]}, {"princess": true, "ListEnemy": [{"HP": 20}]}]}]})",
         1, 4, 3, 3, 2},
    };
    for (auto& c : cases) {
        const RuleModel::Level level = RuleModel::Model(LevelFile::Parse(c.json, "t.json"));
        Solver::Difficulty d = Solver::Measure(level, 0);
        EXPECT_EQ(d.winningOrders, c.winning) << c.json;
        EXPECT_EQ(d.legalOrders, c.legal) << c.json;
        EXPECT_EQ(d.shortest, c.shortest) << c.json;
        EXPECT_EQ(d.longest, c.longest) << c.json;
        EXPECT_EQ(d.traps, c.traps) << c.json;
        EXPECT_FALSE(d.bounded);
    }
    const std::string hard = Write(kOrderMatters);
    const RuleModel::Level one = RuleModel::Model(LevelFile::Parse(cases[0].json, "t.json"));
    // Only the ranking is checked, not the scale of the score: a level with a single order must
    // score below one where the order matters.
    EXPECT_LT(Solver::Measure(one, 0).score, Solver::Measure(Model(hard), 0).score);
}

TEST(Generate, WritesALevelOfTheAskedShapeThatBothSidesWin) {
    struct Case {
        std::vector<std::string> args;
        bool stacked, boss;
        Tower::Floor::SortType sort;
    } cases[] = {
        {{"--seed", "7", "--difficulty", "5", "--mechanics", "eoe,trap"}, false, false, Tower::Floor::EOE},
        {{"--seed", "3", "--difficulty", "6", "--boss", "--towers", "3", "--mechanics", "oeo"},
         false,
         true,
         Tower::Floor::OEO},
        {{"--seed", "3", "--difficulty", "4", "--stacked", "--mechanics", "key,chest,eo"},
         true,
         false,
         Tower::Floor::EO},
    };
    for (auto& c : cases) {
        const std::string out = Temp().File("Level 099.json");
        auto args = c.args;
        args.insert(args.end(), {"--out", out});
        // All cases write to the same path, so stopping on a failed run also keeps the previous
        // case's level from being checked in its place.
        ASSERT_EQ(ModelTools::Run("generate", args), 0) << c.args[1];
        LevelDefinition level = LevelFile::Load(out);
        EXPECT_EQ(level.canDestroy, !c.stacked);
        EXPECT_EQ(level.boss.HP != 0, c.boss);
        // A floor counts only if it holds both an enemy and an item, since a sort order shows
        // nothing with one kind alone.
        bool sorted = false;
        for (auto& t : level.towers)
            for (auto& f : t.floorsList)
                sorted = sorted || (f.sortType == c.sort && !f.ListEnemy.empty() && !f.ListObs.empty());
        EXPECT_TRUE(sorted) << "no floor of the asked order in " << out;
        // This solves the level as read back from disk, so the written file itself is tested, and
        // the simulator then plays that same file.
        Solver::Solution s = Solver::Solve(RuleModel::Model(level));
        ASSERT_TRUE(s.found) << out;
        EXPECT_EQ(SimulatorSays(out, s.drops), "win") << out;
    }
}

}  // namespace
