// Every shipped level is won by its known drop list, one simulated run each.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/towerhero-levels/LevelTools.h"
#include "app/towerhero-sim/Simulator.h"
#include "content/LevelFile.h"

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

std::vector<std::string> ShippedNames() {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(LevelFolder()))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ShippedLevel : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedLevel, KnownDropListWins) {
    auto solutions = LevelTools::LoadSolutions(SolutionsFile());
    ASSERT_TRUE(solutions.count(GetParam())) << GetParam() << " has no drop list in levels/solutions.json";
    SimOptions options;
    options.levelFile = LevelFolder() + "/" + GetParam();
    options.drops = ParseDrops(solutions.at(GetParam()));
    options.maxSeconds = 90;
    SimResult result = Simulate(options);
    EXPECT_EQ(result.result, "win") << result.Json();
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::ValuesIn(ShippedNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             std::string n = p.param.substr(0, p.param.size() - 5);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

TEST(LevelSet, ShapeMatchesThePlayOrder) {
    auto names = ShippedNames();
    ASSERT_GE(names.size(), 40u);
    for (size_t i = 0; i < names.size(); ++i) {
        LevelDefinition level = LevelFile::Load(LevelFolder() + "/" + names[i]);
        bool bonus = false;
        for (auto& t : level.towers)
            for (auto& f : t.floorsList) bonus = bonus || f.levelBonusChest || f.levelBonusPrincess;
        EXPECT_EQ(bonus, (i + 1) % 5 == 0) << names[i] << ": bonus floors belong on every 5th level only";
        EXPECT_TRUE(LevelTools::Validate(level).empty()) << names[i];
    }
}

}  // namespace
