// Every shipped level is won by its known drop list on every checked phone screen, with every
// drop made where that screen shows the hero and the floor: one simulated run each.

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "app/towerhero-sim/Simulator.h"
#include "content/LevelFile.h"
#include "game/match/TutorialController.h"
#include "levelrules/LevelCheck.h"
#include "levelrules/LevelTools.h"

namespace {

std::string SourceDir() {
    return TH_LEVELS_SOURCE_DIR;
}
std::string LevelFolder() {
    return SourceDir() + "/assets/Resources/Prefab/Level";
}
std::string SolutionsFile() {
    return SourceDir() + "/levels/solutions.json";
}

// Directory iteration has no set order, so the names are sorted. The tests below take a name's
// position as its level number (index 0 is level 1), which needs zero-padded numbers in the file
// names. The suite below calls this while tests are being registered, so a missing folder throws
// before any test runs.
std::vector<std::string> ShippedNames() {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(LevelFolder()))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ShippedLevel : public ::testing::TestWithParam<std::tuple<std::string, LevelTools::ScreenSize>> {};

TEST_P(ShippedLevel, KnownDropListWinsOnScreen) {
    const auto& [name, screen] = GetParam();
    auto solutions = LevelTools::LoadSolutions(SolutionsFile());
    // The at() below throws for an unknown name; checking first gives a readable failure for this
    // level.
    ASSERT_TRUE(solutions.count(name)) << name << " has no drop list in levels/solutions.json";
    SimOptions options;
    options.levelFile = LevelFolder() + "/" + name;
    options.drops = ParseDrops(solutions.at(name));
    options.maxSeconds = 90;
    std::tie(options.screenWidth, options.screenHeight) = screen;
    SimResult result = Simulate(options);
    EXPECT_EQ(result.result, "win") << result.Json();
}

// Test names may hold only letters, digits and underscores and must be unique in the suite. "Level
// 001.json" on a 1080 by 1920 screen becomes Level_001_1080x1920; two files differing only in
// replaced characters would clash.
std::string CaseName(const ::testing::TestParamInfo<ShippedLevel::ParamType>& info) {
    const std::string& file = std::get<0>(info.param);
    const LevelTools::ScreenSize& screen = std::get<1>(info.param);
    // Five is the length of ".json", which every name from ShippedNames ends with.
    std::string n = file.substr(0, file.size() - 5);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n + "_" + std::to_string(screen.first) + "x" + std::to_string(screen.second);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel,
                         ::testing::Combine(::testing::ValuesIn(ShippedNames()),
                                            ::testing::ValuesIn(LevelTools::CheckedScreens())),
                         CaseName);

TEST(LevelSet, ShapeMatchesThePlayOrder) {
    auto names = ShippedNames();
    // Without a minimum, an empty folder would pass the loop below with nothing checked.
    ASSERT_GE(names.size(), 40u);
    for (size_t i = 0; i < names.size(); ++i) {
        LevelDefinition level = LevelFile::Load(LevelFolder() + "/" + names[i]);
        bool bonus = false;
        for (auto& t : level.towers)
            for (auto& f : t.floorsList) bonus = bonus || f.levelBonusChest || f.levelBonusPrincess;
        // The bonus levels sit at i = 4, 9, 14 and so on. Both directions are checked: a fifth
        // level without a bonus floor fails too.
        EXPECT_EQ(bonus, (i + 1) % 5 == 0) << names[i] << ": bonus floors belong on every 5th level only";
        EXPECT_EQ(LevelCheck::Notes(level), std::vector<std::string>{}) << names[i];
    }
}

// The hand that shows a second drop on the same floor is on the first levels where a floor holds
// two occupants, and there the known drop list does drop twice in a row on one floor: the hint
// never leads into a loss.
TEST(LevelSet, TheSecondDropHandIsOnTheFirstSharedFloorLevelsAndRightThere) {
    auto names = ShippedNames();
    auto solutions = LevelTools::LoadSolutions(SolutionsFile());
    std::vector<int> shared;
    for (size_t i = 0; i < names.size() && shared.size() < std::size(TutorialController::kSharedFloorLevels);
         ++i) {
        LevelDefinition level = LevelFile::Load(LevelFolder() + "/" + names[i]);
        bool two = false;
        for (auto& t : level.towers)
            for (auto& f : t.floorsList) two = two || f.ListEnemy.size() + f.ListObs.size() >= 2;
        if (!two || static_cast<int>(i + 1) <= TutorialController::kLastTutorialLevel)
            continue;
        shared.push_back(static_cast<int>(i + 1));
        auto drops = ParseDrops(solutions.at(names[i]));
        bool again = false;
        // Only neighbouring drops count: 1:0,1:0 is a repeat, 1:0,2:0,1:0 is not.
        for (size_t d = 1; d < drops.size(); ++d)
            again = again || (drops[d].tower == drops[d - 1].tower && drops[d].floor == drops[d - 1].floor);
        EXPECT_TRUE(again) << names[i] << ": its known drops never drop twice on one floor";
    }
    // The loop stops once it has found as many levels as the array lists, so the first ones are
    // compared in order. Finding too few leaves the list shorter and fails here too.
    EXPECT_EQ(shared, std::vector<int>(std::begin(TutorialController::kSharedFloorLevels),
                                       std::end(TutorialController::kSharedFloorLevels)));
}

}  // namespace
