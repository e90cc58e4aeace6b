// The game-server client against the real game server on loopback: handshake, the token kept
// across runs, the session parameter, a property update and the queries answered.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "TovrenSdk/SdkState.h"
#include "TovrenSdk/ServerLogger.h"
#include "TovrenSdk/TextValues.h"
#include "TovrenSdk/TovrenConfig.h"
#include "platform/FileUtil.h"
#include "platform/MainThread.h"
#include "tests/TovrenSdk/SdkFixture.h"
#include "tests/TovrenSdk/protocol/GameServer.h"
#include "tests/TovrenSdk/protocol/ProtocolSupport.h"
#include "tests/common/TestWorld.h"

using namespace Tovren;
using namespace com::tovren::sdk::message;
using gameserver::StepUntil;
using nlohmann::json;
using Tovren::Core::Pref::RemotePref;

namespace {

// Runs frames of the real time that passed, as the game does, until `done` holds or `limit`
// passes: the server paces what it takes by the clock.
bool RealTimeUntil(World& world, const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    // The condition is tested before the clock, so one that already holds succeeds without running
    // a frame.
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start > limit)
            return false;
        // Each frame advances the world by the time since the last one, but by 0.1 s at most:
        // after a stall of 250 ms the world moves on 100 ms and falls behind the real clock rather
        // than taking one long step.
        world.Frame(std::min(0.1, std::chrono::duration<double>(now - last).count()));
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct ProfileWatcher {
    int profiles = 0;
    void OnProfile(const SCUserInfo&) { ++profiles; }
};
// Counts land in the watcher passed in, not in a copy, so it must outlive its registration.
HandlerTable EventHandlers(ProfileWatcher& w) {
    return Bind(w, "OnProfile", &ProfileWatcher::OnProfile);
}

// Each test has its own server and data folder. StartRun may be called repeatedly: it replaces the
// world and client but keeps the folder, as the token, launch count and waiting events have to
// pass from run to run through it.
class LiveServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but TearDown still runs, with no run or server set
        // up.
        if (!gameserver::NodeAvailable())
            GTEST_SKIP() << "node and npm are not installed: the game server cannot run here";
        server = std::make_unique<gameserver::GameServer>();
        url = server->Url();
        SdkState::Reset();
        MainThread::BindToCurrentThread();
        ConfigureSdk("tovrenAppId=42");
    }
    void TearDown() override {
        // The client goes first, while the sent list its recording callback writes to still
        // exists.
        run.reset();
        SdkState::Reset();
    }

    // One run of the app on the same device (data folder): a fresh world and client.
    ServerLogger* StartRun() {
        run.reset();
        // Unloading makes the new run read the token and launch count from the store instead of
        // finding them in memory.
        RemotePref::Unload();
        sent.clear();
        WorldOptions options;
        options.dataDir = dataDir;
        options.version = "1.3";
        run = std::make_unique<TestWorld>(options);
        GameObject* o = GameObject::Create("TovrenSDK");
        auto* logger = o->AddComponent<ServerLogger>();
        logger->serverAddress = url;
        logger->userProperties = {"score"};
        prototest::Record(*logger, sent);
        // The address, the properties and the recorder are set before Init and the first frame, so
        // the handshake uses them and is recorded.
        ServerLogger::Init();
        return logger;
    }

    // Gives the first event of that name in this run, or a JSON null when there was none.
    json Sent(const std::string& event) const {
        for (const auto& e : sent)
            if (e.event == event)
                return json::parse(e.data);
        return nullptr;
    }

    std::unique_ptr<gameserver::GameServer> server;
    std::string url;
    std::string dataDir = FileUtil::MakeTempDir("th-live");
    std::unique_ptr<TestWorld> run;
    std::vector<prototest::Emitted> sent;
};

TEST_F(LiveServerTest, TheRunningServerHoldsNoStartLock) {
    // Else a second server, here or in a test running beside this one, waits for this one to stop.
    const auto pid = FileUtil::ReadText(server->DataDir() + "/server.pid");
    ASSERT_TRUE(pid);
    const std::string fds = "/proc/" + std::string(Tovren::TextValues::Trim(*pid)) + "/fd";
    ASSERT_TRUE(std::filesystem::is_directory(fds));
    for (const auto& fd : std::filesystem::directory_iterator(fds)) {
        // With the error code, a descriptor closed since the listing gives an empty path instead
        // of an exception.
        std::error_code ec;
        EXPECT_NE(std::filesystem::read_symlink(fd.path(), ec), gameserver::GameServer::StartLock)
            << fd.path();
    }
}

TEST_F(LiveServerTest, HandshakeKeepsTheTokenAcrossRunsAndQueriesAreAnswered) {
    ServerLogger* logger = StartRun();
    ASSERT_TRUE(StepUntil(**run, [&] { return logger->InSession(); })) << "no handshake answer";
    json first = Sent("init_session");
    EXPECT_TRUE(first["accessToken"].is_null());
    EXPECT_EQ(first["launchCount"], 1);
    EXPECT_EQ(first["version"], 3);
    EXPECT_EQ(first["appId"], 42);
    // Copied, as the next StartRun unloads the record; the copy is what the second handshake is
    // compared with.
    const auto token = RemotePref::Instance().AccessToken;
    ASSERT_TRUE(token);
    ASSERT_TRUE(RemotePref::Instance().UserInfo && RemotePref::Instance().UserInfo->id);
    const std::string me = *RemotePref::Instance().UserInfo->id;
    EXPECT_FALSE(run->log().Contains(*token));
    EXPECT_EQ(logger->headers->Snapshot()["session"], logger->SocketManager()->Id());

    // Sent ahead of both queries, since their answers are expected to show the new score of 77.
    logger->UpdateProperty({"score", 77});
    std::shared_ptr<const SCLeaderBoard> top;
    // A failed query answers with a null record. The flag tells that from no answer yet, so the
    // wait need not run to its limit before the check below reports it.
    bool topAnswered = false;
    logger->GetLeaderBoard(1, 1, 10, {"score"}, [&](std::shared_ptr<const SCLeaderBoard> r) {
        top = r;
        topAnswered = true;
    });
    std::shared_ptr<const SCUserInfo> profile;
    logger->GetUserInfo(std::nullopt, {"score"}, [&](std::shared_ptr<const SCUserInfo> r) { profile = r; });
    int rankUpdates = 0;
    logger->OnUpdateRank.AddListener([&](const SCUpdateRank&) { ++rankUpdates; });
    ASSERT_TRUE(StepUntil(**run, [&] { return topAnswered && profile; }));
    ASSERT_TRUE(top && top->userInfos);
    ASSERT_EQ(top->userInfos->size(), 1u);
    EXPECT_EQ((*top->userInfos)[0].id, std::optional(me));
    EXPECT_EQ((*top->userInfos)[0].rank, 1);
    EXPECT_EQ((*top->userInfos)[0].GetIntProperty("score", 0), 77);
    EXPECT_EQ(profile->userInfo->GetIntProperty("score", 0), 77);
    EXPECT_GE(rankUpdates, 1) << "the score write moved us onto the board";
    EXPECT_EQ(logger->PendingQueries(), 0u);

    // The next run presents the same token, counts the second launch and is the same player.
    logger = StartRun();
    ASSERT_TRUE(StepUntil(**run, [&] { return logger->InSession(); }));
    json second = Sent("init_session");
    EXPECT_EQ(second["accessToken"], *token);
    EXPECT_EQ(second["launchCount"], 2);
    EXPECT_EQ(RemotePref::Instance().UserInfo->id, std::optional(me));
}

TEST_F(LiveServerTest, AnotherObjectsHandlersHearTheServerUntilUnregistered) {
    ServerLogger* logger = StartRun();
    ASSERT_TRUE(StepUntil(**run, [&] { return logger->InSession(); }));

    ProfileWatcher watcher;
    logger->Register(&watcher);
    int answers = 0;
    logger->GetUserInfo(std::nullopt, {}, [&](auto) { ++answers; });
    ASSERT_TRUE(StepUntil(**run, [&] { return answers == 1; }));
    EXPECT_EQ(watcher.profiles, 1);

    logger->UnRegister(&watcher);
    logger->GetUserInfo(std::nullopt, {}, [&](auto) { ++answers; });
    ASSERT_TRUE(StepUntil(**run, [&] { return answers == 2; }));
    // The second answer proves that the server's message arrived, so an unchanged count means the
    // watcher was really not called.
    EXPECT_EQ(watcher.profiles, 1) << "no subscription is left behind";
}

TEST_F(LiveServerTest, EventsLoggedOfflineAcrossARestartReachTheServerOnceInOrder) {
    // The port is kept because url, which the clients of both runs use, was taken from this
    // server.
    const int port = server->Port();
    server.reset();  // the server is away; it will come back on the same port
    // Two runs of the game while it is away, the second still running when it comes back.
    ServerLogger* logger = nullptr;
    // The first run logs 1 to 25 and the second 26 to 50, so the first half can reach the server
    // only through the kept queue.
    for (int first : {1, 26}) {
        logger = StartRun();
        (*run)->Step();
        for (int n = first; n < first + 25; ++n) logger->Log("offline", {"n", n});
        (*run)->Step();
        ASSERT_FALSE(logger->InSession());
    }
    server = std::make_unique<gameserver::GameServer>(port);
    // An empty queue means sent, not yet stored, which is why the database is polled afterwards.
    ASSERT_TRUE(RealTimeUntil(
        **run, [&] { return logger->InSession() && logger->WaitingCount() == 0; }, std::chrono::seconds(30)));

    std::vector<int> received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received.size() < 50 && std::chrono::steady_clock::now() < deadline) {
        // Logs returns the whole table each time, so the list is rebuilt for each poll. If the
        // deadline passes first, the comparison below shows what is missing.
        received.clear();
        for (const json& fields : server->Logs())
            if (fields.value("event", "") == "offline")
                received.push_back(std::stoi(fields.value("n", "0")));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<int> expected;
    for (int n = 1; n <= 50; ++n) expected.push_back(n);
    EXPECT_EQ(received, expected) << "every event once, in the order logged";
}

}  // namespace
