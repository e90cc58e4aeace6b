// towerhero-sim --index counts every level file of the folder, rejected ones too, as the game
// does; an index whose file was rejected is named as such, not played as another level.

#include <gtest/gtest.h>

#include <string>

#include "app/towerhero-sim/Simulator.h"
#include "platform/FileUtil.h"
#include "tests/common/TestWorld.h"

TEST(SimulatorIndex, AnIndexWhoseFileWasRejectedIsNamedNotReplaced) {
    const std::string assets = FileUtil::MakeTempDir("sim-index");
    const std::string folder = FileUtil::Join(assets, "Resources/Prefab/Level");
    FileUtil::MakeDirs(folder);
    const std::string good = FileUtil::ReadText(std::string(TH_LEVELS_SOURCE_DIR) +
                                                "/assets/Resources/Prefab/Level/Level 001.json")
                                 .value();
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 001.json"), good);
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 002.json"), R"({"playerHP": true})");
    FileUtil::WriteAtomic(FileUtil::Join(folder, "Level 003.json"), good);
    {
        // The folder is the current world's, as it is for the simulator's own run.
        TestWorld w(WorldOptions{.assetsDir = assets});
        SimOptions options;
        options.index = 1;
        try {
            Simulate(options);
            ADD_FAILURE() << "index 1 played although its file was rejected";
        } catch (const SimInputError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("level index 1: ", 0), 0u) << what;
            EXPECT_NE(what.find("Level 002.json: playerHP"), std::string::npos) << what;
        }
        options.index = 3;
        EXPECT_THROW(Simulate(options), SimInputError) << "three files: indices 0 to 2";
    }
    FileUtil::RemoveAll(assets);
}
