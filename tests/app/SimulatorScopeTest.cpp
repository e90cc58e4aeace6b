// A simulation run puts back what it set for itself (free ads, its level list), whether it ends
// or stops on an error, so the next run or test finds the caller's settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TovrenSdk/TovrenConfig.h"
#include "app/towerhero-sim/Simulator.h"
#include "content/LevelFile.h"

TEST(SimulatorScope, ARunRestoresTheAdsSettingAndTheLevelListAlsoWhenItThrows) {
    struct Case {
        const char* name;
        const char* drops;
        bool throws;
    };
    const Case cases[] = {
        {"played to the end", "1:0,1:1,2:0,2:1", false},
        {"stopped by a drop to a tower the level lacks", "9:0", true},
    };
    const std::vector<std::string> callers = {"/nowhere/Level 001.json", "/nowhere/Level 002.json"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelFile::ScopedLevelList list(callers);
        ASSERT_FALSE(Tovren::TovrenConfig::CONFIG.freeAds);
        SimOptions options;
        options.levelFile =
            std::string(TH_LEVELS_SOURCE_DIR) + "/assets/Resources/Prefab/Level/Level 003.json";
        options.drops = ParseDrops(c.drops);
        if (c.throws)
            EXPECT_THROW(Simulate(options), SimInputError);
        else
            EXPECT_EQ(Simulate(options).result, "win");
        EXPECT_FALSE(Tovren::TovrenConfig::CONFIG.freeAds);
        EXPECT_EQ(LevelFile::ListFolder(LevelFile::DefaultFolder()), callers);
    }
}
