// The game, the simulator and the tools on a hostile data folder or input file: each data file in
// turn nested 100,000 deep, a FIFO, a link to /dev/zero or a folder (a file that cannot be read).
// The program ends by itself, without a crash, well within its time limit.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/FileUtil.h"
#include "tests/tools/ToolRun.h"

namespace {

using toolrun::Tool;

// A bound on virtual memory turns "grows to gigabytes" into a failure, not a swapping machine.
toolrun::Ran Execute(const std::string& command) {
    return toolrun::Execute(command + " 2>&1", 4000000);
}

std::string ShippedLevel() {
    return std::string(TH_DEFAULT_ASSETS_DIR) + "/Resources/Prefab/Level/Level 001.json";
}

enum class Kind { Deep, Fifo, Zero, Folder };
const Kind kKinds[] = {Kind::Deep, Kind::Fifo, Kind::Zero, Kind::Folder};

const char* Name(Kind kind) {
    switch (kind) {
        case Kind::Deep:
            return "nested 100000 deep";
        case Kind::Fifo:
            return "a FIFO";
        case Kind::Zero:
            return "a link to /dev/zero";
        case Kind::Folder:
            return "a folder";
    }
    return "";
}

// Puts the hostile thing at `path`.
void Plant(const std::string& path, Kind kind) {
    switch (kind) {
        case Kind::Deep: {
            std::string deep = std::string(100000, '[') + std::string(100000, ']');
            FileUtil::WriteAtomic(path, R"({"a":)" + deep + "}\n" + deep + "\n");
            break;
        }
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Kind::Zero:
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
            break;
        case Kind::Folder:
            ASSERT_TRUE(FileUtil::MakeDirs(FileUtil::Join(path, "inside")));
            break;
    }
}

class HostileDataFile : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileDataFile, NeitherTheGameNorTheSimulatorCrashesOrHangs) {
    for (Kind kind : kKinds) {
        SCOPED_TRACE(Name(kind));
        std::string dir = FileUtil::MakeTempDir("hostile-data");
        std::string data = FileUtil::Join(dir, "data");
        ASSERT_TRUE(FileUtil::MakeDirs(data));
        Plant(FileUtil::Join(data, GetParam()), kind);

        // Nothing listens on port 9: the game plays offline.
        toolrun::Ran game = Execute(
            "env TH_SERVER_URL=ws://127.0.0.1:9/socket.io/ "
            "TOVREN_REMOTE_CONFIG_URL=http://127.0.0.1:9/remote-config "
            "TOVREN_LEVELS_URL=http://127.0.0.1:9/levels?appId=3 " +
            Tool("towerhero") + " --screenshot '" + dir + "/menu.png' --scene Menu --after 1" +
            " --data-dir '" + data + "'");
        EXPECT_EQ(game.exitCode, 0) << game.output.substr(0, 2000);
        EXPECT_TRUE(FileUtil::Exists(dir + "/menu.png"));

        toolrun::Ran sim = Execute(Tool("towerhero-sim") + " --level '" + ShippedLevel() +
                                   "' --drops 1:1 --data-dir '" + data + "'");
        EXPECT_GE(sim.exitCode, 0) << sim.output.substr(0, 2000);
        EXPECT_NE(sim.exitCode, 124) << "timed out";
        FileUtil::RemoveAll(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(EachFile, HostileDataFile,
                         ::testing::Values("player.txt", "settings.json", "remote-config.json",
                                           "server-queue.jsonl", "analytics.jsonl", "attribution.jsonl",
                                           "level-set.json", "level-set"),
                         [](const auto& param) {
                             std::string name;
                             for (char c : std::string(param.param)) name += std::isalnum(c) ? c : '_';
                             return name;
                         });

TEST(HostileInputFile, EachToolRefusesItInOneLineAndExitsTwo) {
    for (Kind kind : kKinds) {
        SCOPED_TRACE(Name(kind));
        std::string dir = FileUtil::MakeTempDir("hostile-file");
        std::string file = FileUtil::Join(dir, "Level 001.json");
        Plant(file, kind);
        std::vector<std::string> commands{
            Tool("towerhero-levels") + " validate '" + file + "'",
            Tool("towerhero-sim") + " --level '" + file + "' --drops 1:1 --data-dir '" + dir + "/data'"};
        // Not JSON: deep brackets are only an odd line to it.
        if (kind != Kind::Deep)
            commands.push_back(Tool("tovren") + " config '" + file + "'");
        for (const auto& command : commands) {
            SCOPED_TRACE(command);
            toolrun::Ran ran = Execute(command);
            EXPECT_EQ(ran.exitCode, 2) << ran.output.substr(0, 2000);
            EXPECT_NE(ran.output.find(file), std::string::npos) << "names the file:\n"
                                                                << ran.output.substr(0, 2000);
            EXPECT_LT(ran.output.size(), 2000u) << ran.output.substr(0, 2000);
        }
        FileUtil::RemoveAll(dir);
    }
}

}  // namespace
