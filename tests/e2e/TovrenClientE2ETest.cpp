// `tovren client` against the game server: two runs on one data folder keep the player's token
// (launchCount 1, then 2), a property update reaches the board, and the leaderboard query is
// answered with it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/FileUtil.h"
#include "tests/TovrenSdk/protocol/GameServer.h"
#include "tests/platform/net/NodeServer.h"

using nlohmann::json;

namespace {

// Holds what one run of the tool printed, keeping only the lines that are JSON objects. The exit
// code stays -1 if the command never started or did not exit normally.
struct ClientRun {
    int exitCode = -1;
    std::vector<json> lines;

    // The first line of that direction and event.
    const json* Find(const std::string& dir, const std::string& event) const {
        // Every kept line must carry both keys, because the const operator[] cannot add a missing
        // one. The pointer returned leads into lines, so it is good only while this run exists and
        // lines is unchanged.
        for (const auto& l : lines)
            if (l["dir"] == dir && l["event"] == event)
                return &l;
        return nullptr;
    }
};

ClientRun Client(const std::string& url, const std::string& dataDir, const std::string& extra) {
    // The url and folder are quoted for the shell, but extra is not, so it can hold several
    // options. The app id 42 is looked for again in the handshake.
    const std::string command = "timeout 60 '" + std::string(TH_TOVREN_TOOL) + "' client --url '" + url +
                                "' --data-dir '" + dataDir + "' --app-version 1.3 --app-id 42 " + extra;
    ClientRun run;
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return run;
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) {
        text = buffer;
        // Other text the tool prints is skipped. Each read is parsed on its own, so a JSON line
        // has to fit in one read of at most 4095 characters.
        if (!text.empty() && text.front() == '{')
            run.lines.push_back(json::parse(text));
    }
    const int status = pclose(out);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(TovrenClientE2ETest, TwoRunsKeepTheTokenAndTheBoardShowsTheUpdate) {
    if (!gameserver::NodeAvailable())
        GTEST_SKIP() << "node and npm are not installed: the game server cannot run here";
    gameserver::GameServer server;
    // Both runs get this one folder. It is what carries the token and the launch count from the
    // first process to the second.
    const std::string device = FileUtil::MakeTempDir("th-e2e");

    ClientRun first = Client(server.Url(), device, "");
    ASSERT_EQ(first.exitCode, 0);
    const json* hello = first.Find("out", "init_session");
    ASSERT_NE(hello, nullptr);
    // A new folder holds no token yet, so the first handshake sends null and the server's reply
    // brings one.
    EXPECT_TRUE(hello->at("data")["accessToken"].is_null());
    EXPECT_EQ(hello->at("data")["launchCount"], 1);
    EXPECT_EQ(hello->at("data")["version"], 3);
    EXPECT_EQ(hello->at("data")["appId"], 42);
    const json* welcome = first.Find("in", "init_session");
    ASSERT_NE(welcome, nullptr);
    // Copied out, because welcome is pointed at the second run's reply further down while this
    // value is still needed for the comparison.
    const json issued = welcome->at("data")["accessToken"];  // shown as a fingerprint only
    ASSERT_TRUE(issued.is_string());
    const std::string me = welcome->at("data")["userInfo"]["id"];

    ClientRun second = Client(server.Url(), device, "--property score=321 --top 1:10");
    ASSERT_EQ(second.exitCode, 0);
    hello = second.Find("out", "init_session");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->at("data")["accessToken"], issued) << "the token issued in the first run";
    EXPECT_EQ(hello->at("data")["launchCount"], 2);
    welcome = second.Find("in", "init_session");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->at("data")["userInfo"]["id"], me) << "the same player";

    const json* update = second.Find("out", "update_property");
    ASSERT_NE(update, nullptr);
    // The command line's 321 travels as a string, and the board returns it as a string too, so a
    // comparison with a number would fail.
    EXPECT_EQ(update->at("data")["keyValues"], json({{"score", "321"}}));
    const json* board = second.Find("in", "leader_board");
    ASSERT_NE(board, nullptr);
    const json& entries = board->at("data")["userInfos"];
    // The server was started for this test and has seen one player, which is why the board has a
    // single entry and its rank is 1.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["id"], me);
    EXPECT_EQ(entries[0]["rank"], 1);
    EXPECT_EQ(entries[0]["properties"]["score"], "321");
    EXPECT_NE(second.Find("in", "update_rank"), nullptr) << "the write moved the player onto the board";
}

TEST(TovrenClientE2ETest, AHandshakeNeverCompletedExitsNonZero) {
    if (!gameserver::NodeAvailable())
        GTEST_SKIP() << "node and npm are not installed: the game server cannot run here";
    const std::string device = FileUtil::MakeTempDir("th-e2e");
    struct Case {
        const char* server;
        // Each case is a callable so that its server starts just before the client and lives until
        // the client has exited.
        std::function<ClientRun()> run;
        bool repliesCame;
    } cases[] = {
        // A server that answers every handshake with a record that does not fit it.
        {"answers badly",
         [&] {
             nettest::NodeServer server({});
             return Client(server.Url(), device, "--seconds 2");
         },
         true},
        {"is away", [&] { return Client("ws://127.0.0.1:9/socket.io/", device, "--seconds 1"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        ClientRun run = c.run();
        EXPECT_EQ(run.exitCode, 3);
        // Both cases exit with 3, so the exit code cannot tell them apart. What differs is whether
        // an incoming init_session was printed: an ill-fitting reply still shows up, an absent
        // server leaves none.
        EXPECT_EQ(run.Find("in", "init_session") != nullptr, c.repliesCame);
    }
}

}  // namespace
