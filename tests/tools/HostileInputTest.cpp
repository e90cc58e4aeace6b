// The executables as a level designer, a player or a build script runs them, on hostile or
// edited input: a clear one-line error and exit 2 instead of a crash, and edited settings that
// take effect.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/DataFolderLock.h"
#include "platform/FileUtil.h"
#include "tests/tools/ToolRun.h"

namespace {

using toolrun::Execute;
using toolrun::Ran;
using toolrun::Tool;

// Each test gets a fixture of its own, so a fresh temporary folder that no other test sees. The
// destructor removes it even after a failed ASSERT, which only returns from the test body;
// whatever a tool is to write must therefore go under dir() to be cleaned up.
class HostileInput : public ::testing::Test {
protected:
    HostileInput() : dir_(FileUtil::MakeTempDir("hostile-input")) {}
    ~HostileInput() override { FileUtil::RemoveAll(dir_); }

    // Writes `content` byte for byte under the test's folder and returns the full path, ready to
    // be quoted into a command. A name used twice in one test names the same file.
    std::string File(const std::string& name, const std::string& content) {
        std::string path = FileUtil::Join(dir_, name);
        FileUtil::WriteAtomic(path, content);
        return path;
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// Both arguments are raw JSON members without a trailing comma; the comma after `tower` is added
// only when there is something to separate. The first tower is the player's, so `tower` lands in
// towers[1] and `floor` in towers[1].floorsList[0], the paths the expected errors spell out.
// Level("") is a plain level with nothing wrong in it.
std::string Level(const std::string& floor, const std::string& tower = "") {
    return R"({"playerHP": 5, "towers": [{"player": true, "floorsList": [{}]}, {)" + tower +
           (tower.empty() ? "" : ", ") + R"("floorsList": [{)" + floor + R"(}, {"princess": true}]}]})";
}

TEST_F(HostileInput, LevelToolsExitTwoWithOneLineNamingFileAndField) {
    struct Case {
        const char* name;
        std::string text;
        std::string field;
        bool simRejects = true;  // kinds that name nothing still play (they place nothing)
    } cases[] = {
        {"Deep.json", R"({"towers": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "towers[0]"},
        {"Overflow.json", Level("", R"("DisBt2Floor": 1e999)"), "towers[1].DisBt2Floor"},
        {"Wrap.json", Level(R"("ListEnemy": [{"HP": 18446744073709551611}])"),
         "towers[1].floorsList[0].ListEnemy[0].HP"},
        {"FloatRange.json", Level("", R"("DisBt2Floor": 1e300)"), "towers[1].DisBt2Floor"},
        {"LongName.json", Level(R"("sortType": ")" + std::string(200000, 'x') + "\""),
         "towers[1].floorsList[0].sortType"},
        {"Floors.json",
         R"({"towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [)" +
             [] {
                 // The first floor has no comma before it, so the 9,999 rounds make 10,000 floors
                 // in valid JSON: the count is what gets refused, not the syntax.
                 std::string s = "{}";
                 for (int i = 1; i < 10000; ++i) s += ",{}";
                 return s;
             }() +
             "]}]}",
         "towers[1].floorsList"},
        {"Kind.json", Level(R"("ListEnemy": [{"HP": 3, "enemiesPrefab": 99999}])"),
         "towers[1].floorsList[0].ListEnemy[0].enemiesPrefab", false},
        {"Boss.json",
         Level(R"("ListEnemy": [{"HP": 3}])").replace(1, 0, R"("boss": {"HP": 9, "bossPrefab": 13}, )"),
         "boss.bossPrefab", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = File(c.name, c.text);
        Ran validate = Execute(Tool("towerhero-levels") + " validate '" + path + "'");
        EXPECT_EQ(validate.exitCode, 2) << validate.output.substr(0, 300);
        std::string first = validate.output.substr(0, validate.output.find('\n'));
        // rfind with position 0 matches only at the very start, so the line has to begin with the
        // path and the field, as in "<path>: towers[1].DisBt2Floor".
        EXPECT_EQ(first.rfind(path + ": " + c.field, 0), 0u) << first.substr(0, 300);
        // Keeps the message from echoing the input: LongName.json holds a value of 200,000
        // characters.
        EXPECT_LT(first.size(), 300u);

        // The order of the redirections matters: stderr is first pointed at the pipe, then stdout
        // is dropped, so `output` holds the error text alone. The other way round both would be
        // lost.
        Ran sim = Execute(Tool("towerhero-sim") + " --level '" + path + "' --drops 1:0 2>&1 >/dev/null");
        if (c.simRejects) {
            EXPECT_EQ(sim.exitCode, 2);
            EXPECT_EQ(sim.output.rfind("towerhero-sim: " + path + ": " + c.field, 0), 0u)
                << sim.output.substr(0, 300);
            // The first newline is also the last character. Empty output would pass here, as
            // size() - 1 wraps round to npos, but the prefix check above fails on it.
            EXPECT_EQ(sim.output.find('\n'), sim.output.size() - 1) << "one line";
            EXPECT_LT(sim.output.size(), 300u);
        } else {
            EXPECT_EQ(sim.exitCode, 0) << sim.output.substr(0, 300);
        }
    }
}

TEST_F(HostileInput, TovrenConfigPrintsInvalidUtf8ReplacedAndRefusesAFolder) {
    // The byte E9 followed by a newline is not valid UTF-8. It comes back as EF BF BD, the
    // replacement character U+FFFD, and the line after it still loads.
    Ran bad = Execute(Tool("tovren") + " config '" +
                      File("bytes.txt", "maxRewarded=caf\xE9\ntovrenAppId=5\n") + "'");
    EXPECT_EQ(bad.exitCode, 0) << bad.output;
    // With exceptions off, text that is not JSON gives a discarded value, which is_object() turns
    // into a plain test failure.
    auto printed = nlohmann::json::parse(bad.output, nullptr, false);
    ASSERT_TRUE(printed.is_object()) << bad.output;
    EXPECT_EQ(printed["maxRewarded"], "caf\xEF\xBF\xBD");
    EXPECT_EQ(printed["tovrenAppId"], 5);

    // The file starts with a UTF-8 byte order mark. Were it kept as part of the first key, the
    // lookup would fall back to 0 instead of finding 6.
    Ran marked =
        Execute(Tool("tovren") + " config '" + File("marked.txt", "\xEF\xBB\xBFtovrenAppId=6\n") + "'");
    EXPECT_EQ(nlohmann::json::parse(marked.output, nullptr, false).value("tovrenAppId", 0), 6)
        << marked.output;

    Ran folder = Execute(Tool("tovren") + " config '" + dir() + "' 2>&1");
    EXPECT_EQ(folder.exitCode, 2) << folder.output;
    EXPECT_EQ(folder.output, "tovren: " + dir() + ": is a folder, not a file\n");
}

TEST_F(HostileInput, TovrenConfigExitsTwoWhenALineStopsTheLoading) {
    // One text repeats a key, the other gives a word where a number belongs.
    for (const char* text : {"tovrenAppId=5\ntovrenAppId=6\n", "tovrenAppId=five\n"}) {
        // stderr is dropped so that the error message cannot mix with the JSON parsed below.
        Ran run = Execute(Tool("tovren") + " config '" + File("stopped.txt", text) + "' 2>/dev/null");
        EXPECT_EQ(run.exitCode, 2) << text;
        // What loaded before the stopping line is still shown.
        EXPECT_TRUE(nlohmann::json::parse(run.output, nullptr, false).is_object()) << run.output;
    }
}

TEST_F(HostileInput, NumberOptionsThatAreNotFiniteNumbersAreUsageErrors) {
    const std::string level = File("Level.json", Level(""));
    struct Case {
        std::string command;
        // Cases that leave this out expect 2. A value taken as a real, endless duration would not
        // pass either: Execute's time limit ends the run with 124.
        int exitCode = 2;  // tovren answers every usage error with 1
    } cases[] = {
        {Tool("towerhero-sim") + " --level '" + level + "' --max-seconds nan"},
        {Tool("towerhero-sim") + " --level '" + level + "' --max-seconds inf"},
        {Tool("towerhero-sim") + " --level '" + level + "' --max-seconds 1e999"},
        {Tool("towerhero-sim") + " --level '" + level + "' --seed -1"},
        {Tool("towerhero-sim") + " --index 99999999999"},
        {Tool("towerhero") + " --screenshot '" + dir() + "/s.png' --scene Splash --after nan"},
        {Tool("tovren") + " client --url ws://127.0.0.1:9/ --seconds inf", 1},
    };
    for (auto& c : cases) {
        Ran run = Execute(c.command + " 2>&1");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.command << "\n" << run.output;
    }
}

TEST_F(HostileInput, TheGameStartsWithTheSettingsOfItsOwnResource) {
    // The shipped assets, but for an edited "tovren-service".
    std::string assets = FileUtil::Join(dir(), "assets");
    std::string shipped = TH_DEFAULT_ASSETS_DIR;
    // Execute puts `timeout` in front of the command, and that runs a single program, so the loops
    // are wrapped in one `sh -c`. Resources is made as a real folder of links, so one entry can be
    // swapped; `rm` takes away the link, not the shipped file.
    ASSERT_EQ(Execute("sh -c 'mkdir -p \"" + assets + "/Resources\" && for e in \"" + shipped +
                      "\"/*; do [ \"$(basename \"$e\")\" = Resources ] || ln -s \"$e\" \"" + assets +
                      "/\"; done && for e in \"" + shipped + "\"/Resources/*; do ln -s \"$e\" \"" + assets +
                      "/Resources/\"; done && rm \"" + assets + "/Resources/tovren-service.txt\"'")
                  .exitCode,
              0);
    auto text = FileUtil::ReadText(shipped + "/Resources/tovren-service.txt").value_or("");
    // Without this match the replace below would get npos as its position and throw. A missing
    // shipped file reads as "" and stops here too.
    ASSERT_NE(text.find("tovrenAppId=3\n"), std::string::npos);
    // 14 is the length of "tovrenAppId=3\n", newline included.
    text.replace(text.find("tovrenAppId=3\n"), 14, "tovrenAppId=77\n");
    FileUtil::WriteAtomic(assets + "/Resources/tovren-service.txt", text);

    // Nothing listens on port 9: the game plays offline.
    Ran shot = Execute(
        "env TH_SERVER_URL=ws://127.0.0.1:9/socket.io/ "
        "TOVREN_REMOTE_CONFIG_URL=http://127.0.0.1:9/remote-config "
        "TOVREN_LEVELS_URL=http://127.0.0.1:9/levels?appId=3 " +
        Tool("towerhero") + " --screenshot '" + dir() +
        "/splash.png' --scene Splash --after 0.2 --assets-dir '" + assets + "' 2>&1");
    EXPECT_EQ(shot.exitCode, 0) << shot.output;
    EXPECT_NE(shot.output.find("tesst2  77\n"), std::string::npos)
        << "the server client takes the edited id:\n"
        << shot.output;
}

// Every program that writes a data folder refuses one another program has: it names the folder,
// exits 1 and writes nothing there.
TEST_F(HostileInput, ASecondProgramOnADataFolderInUseSaysSoAndExits) {
    const std::string data = FileUtil::Join(dir(), "data");
    ASSERT_TRUE(FileUtil::MakeDirs(data));
    // The test itself plays the running program. The lock has to stay in scope until the last
    // check, and if it were not held the tools would simply start.
    DataFolderLock running(data);
    ASSERT_TRUE(running.held());
    struct Case {
        // The prefix the program puts before its message, which for "tovren client" includes the
        // subcommand.
        const char* name;
        std::string command;
    };
    const std::vector<Case> cases = {
        {"towerhero-sim", Tool("towerhero-sim") + " --index 0 --drops 1:0 --data-dir '" + data + "'"},
        {"towerhero",
         Tool("towerhero") + " --screenshot '" + dir() + "/menu.png' --scene Menu --data-dir '" + data + "'"},
        {"tovren client",
         Tool("tovren") + " client --url ws://127.0.0.1:9/socket.io/ --seconds 1 --data-dir '" + data + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only stderr is captured, so the refusal has to be printed there.
        Ran run = Execute(c.command + " 2>&1 >/dev/null");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(
            run.output.find(std::string(c.name) + ": the game is already running with that folder: " + data),
            std::string::npos)
            << run.output;
    }
    // The refusal must come before any settings are saved or a screenshot is taken.
    EXPECT_FALSE(FileUtil::Exists(FileUtil::Join(data, "settings.json"))) << "nothing written";
    EXPECT_FALSE(FileUtil::Exists(dir() + "/menu.png"));
}

}  // namespace
