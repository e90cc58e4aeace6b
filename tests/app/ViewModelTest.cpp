// The model's view of the screen: which drops a finger can make after each drop. Every case is
// checked against the model and against the simulator with its on-screen rule, so an entry
// cannot drift from the game.

#include <gtest/gtest.h>

#include "app/towerhero-sim/Simulator.h"
#include "levelrules/GameGeometry.h"
#include "levelrules/RuleModel.h"
#include "levelrules/ViewModel.h"
#include "tests/app/LevelScratch.h"
#include "tests/common/LevelJson.h"

namespace {

using level_scratch::Write;

std::string Level(const std::string& towers) {
    return level_json::Level(10, towers);
}

const std::string kTwoTowers = Level(R"({"floorsList": [{"ListEnemy": [{"HP": 5}]}]},
    {"floorsList": [{"ListEnemy": [{"HP": 9}]}, {"princess": true}]})");
// The tower to play next is seven floors high.
const std::string kTall = Level(R"({"floorsList": [{"ListEnemy": [{"HP": 1}]}, {"ListEnemy": [{"HP": 1}]},
    {"ListEnemy": [{"HP": 1}]}, {"ListEnemy": [{"HP": 1}]}, {"ListEnemy": [{"HP": 1}]},
    {"ListEnemy": [{"HP": 1}]}, {"ListEnemy": [{"HP": 1}]}]}, {"floorsList": [{"princess": true}]})");
// The same tower behind a first one.
const std::string kTallBehind = Level(R"({"floorsList": [{"ListEnemy": [{"HP": 1}]}]},
    {"floorsList": [{"ListEnemy": [{"HP": 1}]}, {"ListEnemy": [{"HP": 1}]}, {"ListEnemy": [{"HP": 1}]},
    {"ListEnemy": [{"HP": 1}]}, {"ListEnemy": [{"HP": 1}]}, {"ListEnemy": [{"HP": 1}]}, {"princess": true}]})");
// The first tower's lower floor moves over before its last enemy goes.
const std::string kHandOver =
    Level(R"({"floorsList": [{"ListEnemy": [{"HP": 7}]}, {"ListEnemy": [{"HP": 12}]}]},
    {"floorsList": [{"ListEnemy": [{"HP": 25}]}, {"key": true},
                    {"ListEnemy": [{"HP": 50}], "chest": true, "locked": true}]})");

struct Case {
    const char* what;
    std::string level;
    RuleModel::Screen screen;
    const char* drops;
    int refused;      // the drop a finger cannot make, -1 for none
    const char* why;  // and why, as the simulator says it
};

const Case kCases[] = {
    {"a tower beyond the next is off screen", kTwoTowers, {1080, 1920}, "2:0", 0, "floor 2:0 is off screen"},
    {"the view moves on with the play, leaving home behind",
     kTwoTowers,
     {1080, 1920},
     "1:0,0:0",
     1,
     "floor 0:0 is off screen"},
    {"the next tower's camera shows it", kTwoTowers, {1080, 2400}, "1:0,2:0", -1, ""},
    {"a tall next tower is framed whole by the keeper", kTall, {1080, 1920}, "1:6", -1, ""},
    {"a tall tower behind it is cut by the interface",
     kTallBehind,
     {1536, 2048},
     "2:6",
     0,
     "floor 2:6 is under the interface"},
    {"the hero's tower's camera goes with the first tower's whichever rule switches that off",
     kHandOver,
     {1080, 2400},
     "1:0,1:1,2:1,2:0,1:0",
     -1,
     ""},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class ViewModelCases : public ::testing::TestWithParam<Case> {};

TEST_P(ViewModelCases, ModelAndSimulatorRefuseTheSameDrop) {
    const Case& c = GetParam();
    const std::string file = Write(c.level);
    const RuleModel::Level level = RuleModel::Model(LevelFile::Load(file), c.screen, true);
    RuleModel::State s = RuleModel::Start(level);
    int refused = -1;
    std::string why;
    const auto drops = DropList::Parse(c.drops);
    for (size_t i = 0; i < drops.size() && refused < 0; ++i) {
        const RuleModel::DropResult r = RuleModel::Play(level, s, drops[i]);
        if (r.reach != RuleModel::Reach::Yes)
            refused = static_cast<int>(i), why = RuleModel::Why(r.reach, drops[i]);
        else
            EXPECT_TRUE(r.valid) << c.what << ": drop " << i + 1;
    }
    EXPECT_EQ(refused, c.refused) << c.what << ": the model";
    EXPECT_EQ(why, c.why) << c.what << ": the model";

    SimOptions options;
    options.levelFile = file;
    options.drops = ParseDrops(c.drops);
    options.screenWidth = c.screen.width;
    options.screenHeight = c.screen.height;
    options.maxSeconds = 40;
    const SimResult real = Simulate(options);
    EXPECT_EQ(real.result == "unreachable" ? static_cast<int>(real.drops.size()) : -1, c.refused)
        << c.what << ": the simulator (" << real.Json() << ")";
    EXPECT_EQ(real.why, c.why) << c.what << ": the simulator";
}

INSTANTIATE_TEST_SUITE_P(View, ViewModelCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             return "case" + std::to_string(p.index);
                         });

// Which camera the view rests on: the keeper only when the level's camera would leave the hero or
// his next tower out, and then framing both.
TEST(ViewModel, TheKeeperTakesOverOnlyWhenTheLevelCameraLeavesSomethingOut) {
    const RuleModel::Level plain = RuleModel::Model(LevelFile::Parse(kTwoTowers, "t.json"));
    RuleModel::State s = RuleModel::Start(plain);
    EXPECT_FALSE(s.view.keeper);
    EXPECT_EQ(RuleModel::NextTower(plain, s), 1);
    RuleModel::Play(plain, s, {1, 0});
    EXPECT_EQ(RuleModel::NextTower(plain, s), 2);
    EXPECT_FALSE(s.view.keeper);
    EXPECT_GT(s.view.x, 5.5f);  // on to the second tower's camera

    const RuleModel::Level tall = RuleModel::Model(LevelFile::Parse(kTall, "t.json"));
    RuleModel::State t = RuleModel::Start(tall);
    ASSERT_TRUE(t.view.keeper);
    const float top = 6 * tall.geometry.floorHeight + tall.geometry.roomH * 0.5f;
    EXPECT_GT(t.view.y, tall.geometry.towerCamY);  // raised above the tower cameras to show all seven floors
    EXPECT_EQ(RuleModel::Sees(tall, t.view, {-1.0f, 0.0f}, {4.5f, top - 0.5f}), RuleModel::Reach::Yes);
}

}  // namespace
