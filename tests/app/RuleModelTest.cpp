// The rule model on small levels, each rule at least once: the expected numbers are checked
// against the model and against the simulator, so a table entry cannot drift from the game.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "app/towerhero-levels/CrossCheck.h"
#include "app/towerhero-sim/Simulator.h"
#include "game/battlefield/OccupantKind.h"
#include "levelrules/GameGeometry.h"
#include "levelrules/Generator.h"
#include "levelrules/RuleModel.h"
#include "platform/FileUtil.h"
#include "tests/app/LevelScratch.h"
#include "tests/common/LevelJson.h"

namespace {

using level_scratch::Temp;
using level_scratch::Write;

using level_json::Level;

// Plays short drop lists on small levels in both the rule model and the simulator and holds the
// two to the same numbers. The table gives each rule a level, its drops, the hero's number after
// each and the outcome, and one parameterised test runs every row through both. The CrossCheck
// tests then cover the comparison itself: a planted difference must be reported at the right drop,
// and shipped and random levels must show none. The last two tests go by the occupant table, so
// they follow it when a row is added.
struct Case {
    // Appears in failure messages only; the test's own name is made from the row's index.
    const char* rule;
    std::string level;
    // Each drop is tower:floor, both counted from 0 as things stand at that moment, with tower 0
    // the hero's own. In the renumbering case he beats the 3 at 1:0 and the 5 at 1:1; the emptied
    // floors then follow him to his tower as 0:1 and 0:2, which leaves the 40 at 1:0.
    const char* drops;
    std::vector<float> after;  // the hero's number after each drop played
    // "timeout" stands for a level neither won nor lost when its drops are spent.
    const char* outcome;
};

// The numbers can be followed by hand. In the multiplier row 10 takes the 20 for 30, adds the 40
// because it is above him for 70, then doubles to 140. In the EOE row 10 beats the 4 for 14, takes
// the 20 for 34 and beats the 30 for 64; the enemy of 1 never appears, so the last drop meets the
// 90 and loses. In the boss row 15 times 3 is 45, just above the boss's 44.
const Case kCases[] = {
    {"equal numbers lose",
     Level(10, R"({"floorsList": [{"ListEnemy": [{"HP": 10}]}, {"princess": true}]})"),
     "1:0",
     {0},
     "lose"},
    {"a weapon not below the hero is added at once; a multiplier above him adds",
     Level(10, R"({"floorsList": [{"ListObs": [{"HP": 20}]}, {"ListObs": [{"HP": 40, "mutiply": true}]},
                  {"ListObs": [{"HP": 2, "mutiply": true}]}, {"ListEnemy": [{"HP": 99}]}]})"),
     "1:0,1:1,1:1",
     {30, 70, 140},
     "timeout"},
    {"a trap to 0 loses",
     Level(10, R"({"floorsList": [{"ListObs": [{"HP": -10}]}, {"princess": true}]})"),
     "1:0",
     {0},
     "lose"},
    {"one occupant per drop: picked up and let go again he meets the next",
     Level(
         10,
         R"({"floorsList": [{"ListObs": [{"HP": 5}], "ListEnemy": [{"HP": 12}]}, {"ListEnemy": [{"HP": 50}]}]})"),
     "1:0,1:0,1:0,0:0,1:0",
     {15, 27, 27, 27, 0},
     "lose"},
    {"EOE takes enemy, obstacle, enemy and leaves the rest out; the emptied floor moves",
     Level(
         10,
         R"({"floorsList": [{"ListEnemy": [{"HP": 4}, {"HP": 30}, {"HP": 1}], "ListObs": [{"HP": 20}], "sortType": "EOE"},
                  {"ListEnemy": [{"HP": 90}]}]})"),
     "1:0,0:0,1:0,0:0,1:0,0:0,1:0",
     {14, 14, 34, 34, 64, 64, 0},
     "lose"},
    {"an emptied floor moves over and the floors above it are renumbered",
     Level(
         10,
         R"({"floorsList": [{"ListEnemy": [{"HP": 3}]}, {"ListEnemy": [{"HP": 5}]}, {"ListEnemy": [{"HP": 40}]}]})"),
     "1:0,1:1,0:1,0:2,1:0",
     {13, 18, 18, 18, 0},
     "lose"},
    {"the next tower opens only when the one before has no enemy left",
     Level(
         10,
         R"({"floorsList": [{"ListEnemy": [{"HP": 3}]}, {"ListObs": [{"HP": 2}]}]}, {"floorsList": [{"ListEnemy": [{"HP": 1}]}, {"princess": true}]})"),
     "2:0,1:0,2:0,2:1",
     {10, 13, 14, 14},
     "win"},
    {"a locked floor refuses drops until its tower's key is taken",
     Level(
         10,
         R"({"floorsList": [{"ListEnemy": [{"HP": 1}]}, {"key": true}, {"ListEnemy": [{"HP": 2}], "locked": true}, {"ListEnemy": [{"HP": 90}]}]})"),
     "1:2,1:1,1:2,1:1",
     {10, 10, 12, 12},
     "timeout"},
    {"the goal wins once its guard is beaten, whatever stands elsewhere",
     Level(10,
           R"({"floorsList": [{"ListEnemy": [{"HP": 90}]}, {"princess": true, "ListEnemy": [{"HP": 9}]}]})"),
     "1:1",
     {19},
     "win"},
    {"the boss is met after the last occupant and must be smaller",
     Level(10, R"({"floorsList": [{"ListEnemy": [{"HP": 5}]}, {"ListObs": [{"HP": 3, "mutiply": true}]}]})",
           R"(, "boss": {"HP": 44, "bossPrefab": "King"})"),
     "1:0,1:1",
     {15, 45},
     "win"},
    {"a boss not below the hero wins",
     Level(10, R"({"floorsList": [{"ListEnemy": [{"HP": 5}]}]})",
           R"(, "boss": {"HP": 15, "bossPrefab": "King"})"),
     "1:0",
     {15},
     "lose"},
    {"every bonus chest opened wins",
     Level(
         10,
         R"({"floorsList": [{"ListEnemy": [{"HP": 3}]}, {"ListEnemy": [{"HP": 2}], "levelBonusChest": true}]},
                  {"floorsList": [{"levelBonusPrincess": true}]})"),
     "1:0,1:1,2:0",
     {13, 15, 15},
     "win"},
    {"the bonus weapon lies on the first floor that moves from a tower keeping two",
     Level(
         10,
         R"({"floorsList": [{"ListEnemy": [{"HP": 2}]}, {"ListEnemy": [{"HP": 3}]}, {"ListEnemy": [{"HP": 90}]}]})",
         R"(, "weaponValueMin": 4, "weaponValueMax": 5)"),
     "1:0,1:1,0:1",
     {12, 15, 19},
     "timeout"},
    {"stacked rows keep their rooms",
     Level(6, R"({"floorsList": [{"ListEnemy": [{"HP": 2}]}, {"ListEnemy": [{"HP": 3}]}]},
                                          {"floorsList": [{"ListEnemy": [{"HP": 4}]}, {"princess": true}]})",
           R"(, "canDestroy": false)"),
     "1:0,1:1,1:0,2:0,2:1",
     {8, 11, 11, 15, 15},
     "win"},
};

// Holds no state; it exists so that each row runs and fails as a test of its own.
class RuleModelRules : public ::testing::TestWithParam<Case> {};

TEST_P(RuleModelRules, ModelAndSimulatorGiveTheExpectedNumbers) {
    const Case& c = GetParam();
    const std::string file = Write(c.level);
    const LevelDefinition definition = LevelFile::Load(file);
    const RuleModel::Level level = RuleModel::Model(definition, {}, false);  // the rules alone
    // Starts with the first value the bonus weapon can have. For the range 4 to 5 that is 4, which
    // is why the row expects 19 after 15.
    RuleModel::State s = RuleModel::Start(level, level.WeaponValues().front());
    std::vector<float> model;
    for (auto& d : DropList::Parse(c.drops)) {
        // An ended level takes no further drop, so playing on would make the validity check below
        // fail.
        if (s.status != RuleModel::Status::Playing)
            break;
        // Valid means the drop names a floor that exists, not that it achieves anything: the drops
        // on a tower not yet open or on a locked floor pass here and leave the number as it was.
        EXPECT_TRUE(RuleModel::Play(level, s, d).valid) << c.rule;
        model.push_back(s.hero);
    }
    // Comparing whole lists also checks how many drops were played before the level ended. Exact
    // equality is fine for floats here, as these small whole numbers are held without rounding.
    EXPECT_EQ(model, c.after) << c.rule << ": the model";
    EXPECT_STREQ(RuleModel::StatusName(s.status), c.outcome) << c.rule << ": the model";

    SimOptions options;
    options.onScreen = false;  // the rules alone, as the model plays them
    options.levelFile = file;
    options.drops = ParseDrops(c.drops);
    // Some rows leave the level open after their last drop, so the run needs a limit to end at.
    options.maxSeconds = 40;
    SimResult real = Simulate(options);
    std::vector<float> sim;
    for (auto& d : real.drops) sim.push_back(d.strengthAfter);
    // Both sides are held to the written numbers and not just to each other, so a mistake they
    // share still shows.
    EXPECT_EQ(sim, c.after) << c.rule << ": the simulator";
    EXPECT_EQ(real.result, c.outcome) << c.rule << ": the simulator";
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleModelRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             // GoogleTest allows no spaces or punctuation in these names, which
                             // rules out using the rule's text.
                             return "case" + std::to_string(p.index);
                         });

TEST(RuleModel, DropsNamingNothingAreInvalidAndEndedLevelsTakeNoDrop) {
    const RuleModel::Level level = RuleModel::Model(
        LevelFile::Parse(Level(5, R"({"floorsList": [{"ListEnemy": [{"HP": 9}]}]})"), "t.json"));
    RuleModel::State s = RuleModel::Start(level);
    // The level has towers 0 and 1 only, and tower 1 has floor 0 only, so this drop and the next
    // name nothing. Neither may change the state, since the drop after them still has to be
    // played.
    EXPECT_FALSE(RuleModel::Play(level, s, {2, 0}).valid);
    EXPECT_FALSE(RuleModel::Play(level, s, {1, 1}).valid);
    // A drop that loses is still a valid one: 5 meets the 9 and the level ends.
    EXPECT_TRUE(RuleModel::Play(level, s, {1, 0}).valid);
    EXPECT_EQ(s.status, RuleModel::Status::Lost);
    // 0:0 is the hero's own floor and does exist, so it is the ended level that refuses it.
    EXPECT_FALSE(RuleModel::Play(level, s, {0, 0}).valid);
}

TEST(CrossCheck, ADisagreementNamesTheLevelTheListAndTheFirstDrop) {
    // The file holds a 5 where the definition handed to the model says 7: the second drop parts.
    const std::string file = Write(Level(
        10,
        R"({"floorsList": [{"ListObs": [{"HP": 2}]}, {"ListEnemy": [{"HP": 5}]}, {"ListEnemy": [{"HP": 90}]}]})"));
    LevelDefinition told = LevelFile::Load(file);
    // Changes the copy in memory, not the file the simulator reads. Both start with 10 + 2 = 12,
    // which beats a 5 as well as a 7, so the level goes on in both and only the numbers part: 19
    // against 17.
    told.towers[1].floorsList[1].ListEnemy[0].HP = 7;
    auto v = CrossCheck::Compare(file, told, DropList::Parse("1:0,1:1,0:0"));
    EXPECT_FALSE(v.agree);
    // Counts from 0, while the text of Describe counts from 1 and calls the same one drop 2.
    EXPECT_EQ(v.firstDiff, 1);
    EXPECT_EQ(v.level, file);
    EXPECT_EQ(v.drops, "1:0,1:1,0:0");
    EXPECT_NE(v.Describe().find("drop 2: hero 19 in the model, 17 in the simulator"), std::string::npos)
        << v.Describe();
    // The control: with the file's own definition the same list agrees, so the difference above
    // came from the changed 7 alone.
    EXPECT_TRUE(CrossCheck::Compare(file, LevelFile::Load(file), DropList::Parse("1:0,1:1,0:0")).agree);
}

// A small sample in every test run; scripts/crosscheck runs the full thousand.
TEST(CrossCheck, ModelAgreesWithTheSimulatorOnShippedAndRandomLevels) {
    std::vector<std::string> shipped =
        LevelFile::ListFolder(std::string(TH_LEVELS_SOURCE_DIR) + "/assets/Resources/Prefab/Level");
    // With an empty folder the run would still pass on random levels alone.
    ASSERT_FALSE(shipped.empty());
    // The 25 is the number of random levels added to the shipped ones, as the count below
    // confirms. File names a fresh path in the scratch folder, which is removed at the end of the
    // run.
    auto summary = CrossCheck::Run(shipped, 25, 1, 11, Temp().File("random"));
    // Gathers every disagreement so that one failed run shows them all.
    std::string all;
    for (auto& v : summary.disagreements) all += v.Describe() + "\n";
    EXPECT_TRUE(summary.disagreements.empty()) << all;
    // Makes sure that no level was left out unnoticed, which an empty list of disagreements would
    // not show.
    EXPECT_EQ(summary.levels, static_cast<int>(shipped.size()) + 25);
}

}  // namespace

// Every kind a level file can place, beaten and not: the game and the model meet it as its row
// of the occupant table says, so a new row is played the same way everywhere the day it is added.
TEST(RuleModel, EveryOccupantKindMeetsTheHeroAsItsRowSaysInTheModelAndTheSimulator) {
    struct Entry {
        // Points at the element the loop below refers to, so the table must outlive the entries.
        const OccupantKind* kind;
        std::string json;  // the floor's entry
        // The number as the level holds it, after the switch has halved it for a multiplier or
        // made it negative for a trap.
        int value;
    };
    std::vector<Entry> entries;
    // 4 and 15 lie on either side of the hero's 10, so each enemy kind is met once beaten and once
    // not.
    for (const OccupantKind& kind : OccupantKinds::All())
        for (int value : {4, 15}) {
            std::string entry;
            // Turns the kind into the field a level file would use for it. A kind from another
            // source goes on to the next value without adding an entry.
            switch (kind.source) {
                case OccupantKind::EnemyList:
                    entry = R"("ListEnemy": [{"HP": )" + std::to_string(value) + R"(, "enemiesPrefab": ")" +
                            std::string(kind.name) + "\"}]";
                    break;
                case OccupantKind::Weapon:
                    entry = R"("ListObs": [{"HP": )" + std::to_string(value) + "}]";
                    break;
                case OccupantKind::Multiplier:
                    // Whole-number halving gives 2 and 7, both below the hero's 10, so he is
                    // multiplied in both entries. The text is written before value itself is
                    // halved; the other way round it would be halved twice.
                    entry = R"("ListObs": [{"HP": )" + std::to_string(value / 2) + R"(, "mutiply": true}])";
                    value /= 2;
                    break;
                case OccupantKind::Trap:
                    // The sign changes before the text is written, so the file and the expected
                    // result use the same number.
                    value = -value;
                    entry = R"("ListObs": [{"HP": )" + std::to_string(value) + "}]";
                    break;
                default:
                    continue;  // the key and the boss are met elsewhere (KeysAndGates, the boss cases)
            }
            entries.push_back({&kind, entry, value});
        }
    for (const Entry& e : entries) {
        SCOPED_TRACE(std::string(e.kind->name) + " " + e.json);
        // A guard too strong to pass keeps the level going after the meeting.
        const std::string file = Write(Level(
            10, "{\"floorsList\": [{" + e.json + R"(}, {"ListEnemy": [{"HP": 5000}], "princess": true}]})"));
        // The expectation comes from the row's own meet function, so a new row needs no number
        // here. An enemy of 4, for example, should leave 14.
        const float expected = e.kind->meet(10.0f, e.value, true).After(10.0f, e.value);
        const RuleModel::Level level = RuleModel::Model(LevelFile::Load(file), {}, false);
        RuleModel::State s = RuleModel::Start(level);
        RuleModel::Play(level, s, {1, 0});
        EXPECT_EQ(s.hero, expected) << "the model";
        SimOptions options;
        options.onScreen = false;
        options.levelFile = file;
        options.drops = ParseDrops("1:0");
        options.maxSeconds = 20;
        const SimResult real = Simulate(options);
        // Guards the read of drops[0] and checks that the single drop was played once.
        ASSERT_EQ(real.drops.size(), 1u);
        EXPECT_EQ(real.drops[0].strengthAfter, expected) << "the simulator";
    }
}

TEST(CrossCheck, RandomLevelsNameEveryEnemyKindOfTheOccupantTable) {
    // A fixed seed, so each run draws from the same random sequence.
    std::mt19937_64 rng(1);
    std::set<int> named;
    // Enough levels for every kind to turn up; a larger table may need more.
    for (int i = 0; i < 300; ++i)
        for (const auto& tower : Generator::RandomLevel(rng).towers)
            for (const auto& floor : tower.floorsList)
                for (const auto& e : floor.ListEnemy) named.insert(e.enemiesPrefab);
    // The set drops repeats, so its size is the number of different kinds seen. Together with the
    // largest one being the count less 1, this leaves no gap as long as none is negative.
    EXPECT_EQ(named.size(), OccupantKinds::EnemyKindCount());
    EXPECT_EQ(*named.rbegin(), static_cast<int>(OccupantKinds::EnemyKindCount()) - 1);
}
