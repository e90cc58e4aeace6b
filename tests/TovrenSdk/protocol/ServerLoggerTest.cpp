// The game-server client without a server: what it sends, when, and how replies reach the
// events and the callbacks of their own requests. Server events are handed to the bound
// callbacks directly; the connection is never opened.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "TovrenSdk/FirebaseManager.h"
#include "TovrenSdk/SdkState.h"
#include "TovrenSdk/ServerLogger.h"
#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/WaitingRecords.h"
#include "platform/FileUtil.h"
#include "platform/World.h"
#include "tests/TovrenSdk/SdkFixture.h"
#include "tests/TovrenSdk/protocol/ProtocolSupport.h"
#include "tests/common/TestWorld.h"

using namespace Tovren;
using namespace com::tovren::sdk::message;
using nlohmann::json;
using Tovren::Core::Pref::RemotePref;

namespace {

// Exercises the client by calling its connection handlers directly and passing JSON argument lists
// to the callbacks bound to server events. What it emits lands in the sent list; the rest is read
// from the world's log, the stored record and the client's counters. Records and queries wait
// until the handshake is answered and then leave in order; a reply, a server error or a disconnect
// closes a query. A test therefore calls OnServerConnect and then Handshake before it expects
// records to go out. The last two tests drive the waiting queue directly.
WorldOptions Version13() {
    WorldOptions o;
    o.version = "1.3";
    return o;
}

class ServerLoggerTest : public ::testing::Test {
protected:
    // The version has to be chosen when the world is built; the handshake test expects 3 for
    // "1.3".
    ServerLoggerTest() : world(Version13()) {
        SdkState::Reset();
        ConfigureSdk("tovrenAppId=42");
        GameObject* o = GameObject::Create("TovrenSDK");
        logger = o->AddComponent<ServerLogger>();
        // Set before the first frame, so the client never opens a connection and each event
        // reaches it from the test.
        logger->autoConnect = false;
        logger->userProperties = {"score"};
        prototest::Record(*logger, sent);
        ServerLogger::Init();
        world->Step();
    }
    ~ServerLoggerTest() override { SdkState::Reset(); }

    // What the server's handshake answer does, with a token.
    void Handshake(const std::string& token = "secret-token-1") {
        // The outer list is the event's argument list. It holds one object, since nlohmann::json
        // reads a list of string-keyed pairs as an object, and userInfo is a second object inside
        // it.
        prototest::Deliver(
            *logger, "init_session",
            json::array({{{"accessToken", token}, {"userInfo", {{"id", "me"}, {"rank", 0}}}}}));
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const auto& e : sent) out.push_back(e.event);
        return out;
    }

    TestWorld world;
    ServerLogger* logger = nullptr;
    std::vector<prototest::Emitted> sent;
};

TEST_F(ServerLoggerTest, StartCountsTheLaunchAndTheHandshakeCarriesAppAndPlayer) {
    EXPECT_EQ(ServerLogger::Instance, logger);
    EXPECT_EQ(GameServerClient::Instance(), logger);
    EXPECT_EQ(RemotePref::Instance().LaunchCount, 1);
    EXPECT_TRUE(world.log().Contains("tesst2  42"));

    logger->OnServerConnect(json::array());
    // The client announces "reconnect" just before "connect": one handshake for both.
    logger->OnReconnect(json::array({1}));
    // Both handlers ran before any answer came, so the second has to find a handshake under way
    // and add none.
    ASSERT_EQ(Events(), std::vector<std::string>{"init_session"});
    auto first = json::parse(sent[0].data);
    EXPECT_TRUE(first["accessToken"].is_null());
    EXPECT_EQ(first["platform"], 4);
    EXPECT_EQ(first["version"], 3);
    EXPECT_EQ(first["appId"], 42);
    EXPECT_EQ(first["launchCount"], 1);
    EXPECT_EQ(first["properties"], json::array({"score"}));

    Handshake();
    EXPECT_EQ(RemotePref::Instance().AccessToken, std::optional<std::string>("secret-token-1"));
    EXPECT_TRUE(world.log().Contains("OnInitSession: {\"accessToken\":\"<redacted>\""));
    EXPECT_FALSE(world.log().Contains("secret-token-1")) << "the token never reaches the log";

    // The next connection presents the issued token.
    logger->OnServerDisconnect(json::array({"transport close"}));
    EXPECT_FALSE(logger->InSession());
    logger->OnServerConnect(json::array());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(json::parse(sent[1].data)["accessToken"], "secret-token-1");
}

TEST_F(ServerLoggerTest, ANewTokenAsksForTheConfigurationAgainWithIt) {
    auto remote = std::make_shared<FakeRemoteConfigService>();
    ScopedServices services{nullptr, nullptr, remote};
    FirebaseManager::firebaseInitialized = true;
    logger->OnServerConnect(json::array());
    Handshake("first-token");
    // The same token again (a reconnect) asks nothing more; a new one does.
    logger->OnServerDisconnect(json::array({"transport close"}));
    logger->OnServerConnect(json::array());
    Handshake("first-token");
    logger->OnServerDisconnect(json::array({"transport close"}));
    logger->OnServerConnect(json::array());
    Handshake("second-token");
    EXPECT_EQ(remote->fetchTokens, (std::vector<std::string>{"first-token", "second-token"}));
}

TEST_F(ServerLoggerTest, RecordsWaitForTheHandshakeAnswerThenGoOutInOrder) {
    logger->Log("log_play", {"level", 5, "state", "WIN"});
    logger->UpdateProperty({"score", 10});
    EXPECT_TRUE(sent.empty());
    logger->OnServerConnect(json::array());
    EXPECT_EQ(Events(), std::vector<std::string>{"init_session"});
    Handshake();
    EXPECT_EQ(Events(), (std::vector<std::string>{"init_session", "log", "update_property"}));
    // Values are sent as strings, 5 as "5", and the event name is added after the caller's own
    // members. The comparison is on the raw text, so the member order counts too.
    EXPECT_EQ(sent[1].data, R"({"level":"5","state":"WIN","event":"log_play"})");
    EXPECT_EQ(sent[2].data, R"({"keyValues":{"score":"10"},"properties":null})");
}

TEST_F(ServerLoggerTest, TheLogMapFollowsItsListRules) {
    logger->OnServerConnect(json::array());
    Handshake();
    sent.clear();

    logger->Log("log_play", {"level", 5, "state", "WIN"});
    // A list of odd length and an empty one put nothing on the wire, which is why seven calls give
    // only five entries below.
    logger->Log("odd", {"level", 5, "state"});
    logger->Log("empty", {});
    // A pair with a null on either side is left out on its own: "a" has no value and 2 has no key,
    // while "b" and "c" go through.
    logger->Log("gaps", {"a", nullptr, nullptr, 2, "b", 1.5f, "c", true});
    // The two purchases differ only in the extra list, yet the empty receipt is absent from the
    // first record and present as an empty string in the second.
    logger->LogIAP("gem_pack", 0.99, "USD", "", {});
    logger->LogIAP("gem_pack", 0.99, "USD", "", {"store", "play"});
    logger->LogAdRevenue("max", 0.0125, "USD", {"unit", "banner"});
    std::vector<std::string> data;
    for (const auto& e : sent) data.push_back(e.data);
    EXPECT_EQ(
        data,
        (std::vector<std::string>{
            R"({"level":"5","state":"WIN","event":"log_play"})",
            R"({"b":"1.5","c":"true","event":"gaps"})",
            R"({"product_id":"gem_pack","revenue":"0.99","currency":"USD","event":"in_app_purchase"})",
            R"({"product_id":"gem_pack","receipt":"","revenue":"0.99","currency":"USD","store":"play",)"
            R"("event":"in_app_purchase"})",
            R"({"source":"max","revenue":"0.0125","currency":"USD","unit":"banner","event":"ad_revenue"})",
        }));

    EXPECT_THROW(logger->Log("twice", {"a", 1, "a", 2}), std::invalid_argument);
    // The client adds a member called "event" itself, so a caller's key of that name is a
    // duplicate and is refused like one.
    EXPECT_THROW(logger->Log("named", {"event", "x"}), std::invalid_argument);
    EXPECT_THROW(logger->UpdateProperty({"a", 1, "a", 2}), std::invalid_argument);
    logger->UpdateProperty({"a", 1, "b"});
    EXPECT_TRUE(world.log().Contains(LogType::Error, "UpdateProperty needs key/value pairs"));
    EXPECT_EQ(sent.size(), 5u) << "nothing half-written went out";
}

TEST_F(ServerLoggerTest, PauseAndFocusLossEachReportTheGameSession) {
    logger->OnServerConnect(json::array());
    Handshake();
    sent.clear();
    world->RunFor(2.0);
    // Each of the two changes sends its own report at once, without a frame between them, so
    // leaving the app may give two.
    world->SetApplicationFocus(false);
    world->SetApplicationPaused(true);
    ASSERT_EQ(Events(), (std::vector<std::string>{"game_session", "game_session"}));
    auto report = json::parse(sent[0].data);
    EXPECT_TRUE(report["sessionId"].is_null());
    EXPECT_EQ(report["actions"], json::array());
    EXPECT_NEAR(report["sessionTime"].get<double>(), 2.0, 0.05);
    EXPECT_EQ(report["launchCount"], 1);

    prototest::Deliver(*logger, "game_session", json::array({{{"id", "s-9"}}}));
    EXPECT_TRUE(world.log().Contains("ServerLogger: OnGameSession, sessionId=s-9"));
    logger->AddGameSession({3, 4});
    // Paused is set again without a resume, and still has to send a report: the last one recorded
    // before it had a null session id.
    world->SetApplicationPaused(true);
    auto next = json::parse(sent.back().data);
    EXPECT_EQ(next["sessionId"], "s-9");
    EXPECT_EQ(next["actions"], json::array({3, 4}));
}

TEST_F(ServerLoggerTest, EachQueryHearsTheReplyToItsOwnRequestOnce) {
    std::vector<std::string> heard;
    auto board = [&](const std::string& tag) {
        return [&heard, tag](std::shared_ptr<const SCLeaderBoard> r) {
            heard.push_back(tag + ":" + (r ? std::to_string(r->leaderBoardId) : "none"));
        };
    };
    int eventCalls = 0;
    logger->OnLeaderBoard.AddListener([&](const SCLeaderBoard&) { ++eventCalls; });

    // Asked before there is a connection, so they wait and still count as pending after the
    // handshake. Two of them name board 1, and the replies below carry only the board's id to tell
    // requests apart.
    logger->GetLeaderBoard(1, 1, 10, {}, board("first"));
    logger->GetLeaderBoard(2, 1, 10, {}, board("second"));
    logger->GetLeaderBoard(1, 1, 5, {}, board("third"));
    logger->OnServerConnect(json::array());
    Handshake();
    EXPECT_EQ(logger->PendingQueries(), 3u);

    // Board 2 answers first; then the two requests for board 1, in order.
    prototest::Deliver(*logger, "leader_board", json::array({{{"leaderBoardId", 2}}}));
    prototest::Deliver(*logger, "leader_board", json::array({{{"leaderBoardId", 1}}}));
    // The reply for board 2 passes over the older request for board 1; among requests for the same
    // board the oldest is answered first, which leaves the third waiting.
    EXPECT_EQ(heard, (std::vector<std::string>{"second:2", "first:1"}));
    // A reply nobody waits for still raises the event.
    prototest::Deliver(*logger, "leader_board", json::array({{{"leaderBoardId", 7}}}));
    EXPECT_EQ(eventCalls, 3);
    EXPECT_TRUE(world.log().Contains("ReceiveLeaderBoard: {\"userInfos\":null,\"leaderBoardId\":7}"));

    // A dropped request is answered with no record; so is one lost with the connection.
    std::shared_ptr<const SCUserInfo> user = std::make_shared<SCUserInfo>();
    logger->GetUserInfo(std::nullopt, {}, [&](std::shared_ptr<const SCUserInfo> r) { user = r; });
    prototest::Deliver(*logger, "user_info", json::array());  // not a record: logged, ignored
    // Answers what is still open, the third board request and the user query, with null, so no
    // caller waits for a reply that cannot come.
    logger->OnServerDisconnect(json::array({"transport close"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"second:2", "first:1", "third:none"}));
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(logger->PendingQueries(), 0u);
}

TEST_F(ServerLoggerTest, AServerErrorAnswersTheOldestRequestOfItsKind) {
    logger->OnServerConnect(json::array());
    Handshake();
    std::vector<std::string> heard;
    logger->GetMyRank(1, 2, 2, {},
                      [&](std::shared_ptr<const SCMyRank> r) { heard.push_back(r ? "a:rec" : "a:none"); });
    logger->GetMyRank(1, 0, 0, {},
                      [&](std::shared_ptr<const SCMyRank> r) { heard.push_back(r ? "b:rec" : "b:none"); });
    // The error names the kind of request but no board, so the oldest of that kind takes it, and
    // the reply that follows goes to the second.
    prototest::Deliver(
        *logger, "server_error",
        json::array({{{"event", "my_rank"}, {"error", "rate_limited"}, {"message", "slow down"}}}));
    prototest::Deliver(*logger, "my_rank", json::array({{{"leaderBoardId", 1}}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"a:none", "b:rec"}));
    EXPECT_TRUE(
        world.log().Contains(LogType::Warning, "the server dropped \"my_rank\": rate_limited slow down"));
}

TEST_F(ServerLoggerTest, AServerErrorAnswersOnlyTheQueryItNames) {
    logger->OnServerConnect(json::array());
    Handshake();
    for (const std::string dropped : {"leader_board", "my_rank", "user_info"}) {
        std::vector<std::string> heard;
        // The inner lambda is generic because the three queries pass different record types; what
        // they share is that null means no record.
        auto note = [&heard](const char* kind) {
            return [&heard, kind](auto record) {
                heard.push_back(std::string(kind) + (record ? ":rec" : ":none"));
            };
        };
        logger->GetLeaderBoard(1, 1, 5, {}, note("leader_board"));
        logger->GetMyRank(1, 2, 2, {}, note("my_rank"));
        logger->GetUserInfo(std::nullopt, {}, note("user_info"));
        prototest::Deliver(*logger, "server_error",
                           json::array({{{"event", dropped}, {"error", "busy"}, {"message", "later"}}}));
        EXPECT_EQ(heard, std::vector<std::string>{dropped + ":none"}) << dropped;
        EXPECT_EQ(logger->PendingQueries(), 2u) << dropped;
        // The open callbacks refer to this pass's heard list, so they have to be answered before
        // the pass ends.
        logger->OnServerDisconnect(json::array({"transport close"}));  // fails the other two
        EXPECT_EQ(logger->PendingQueries(), 0u) << dropped;
        logger->OnServerConnect(json::array());
        Handshake();
    }
}

TEST_F(ServerLoggerTest, UnpromptedNotificationsRaiseTheirEventOncePerMessage) {
    int notified = 0, updated = 0;
    logger->OnRankNotify.AddListener([&](const SCRankNotify& r) {
        ++notified;
        EXPECT_EQ(r.rankAboveTo, 2);
    });
    logger->OnUpdateRank.AddListener([&](const SCUpdateRank&) { ++updated; });
    prototest::Deliver(*logger, "rank_notify", json::array({{{"rankAboveTo", 2}, {"leaderBoardId", 1}}}));
    // The same message is delivered twice and has to count twice: equal notifications are not
    // merged. No handshake is needed first.
    prototest::Deliver(*logger, "rank_notify", json::array({{{"rankAboveTo", 2}, {"leaderBoardId", 1}}}));
    prototest::Deliver(*logger, "update_rank", json::array({{{"rank", 3}}}));
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(updated, 1);
    EXPECT_TRUE(world.log().Contains("ReceiveRankNotify: "));
    EXPECT_TRUE(
        world.log().Contains("ReceiveUpdateRank: {\"id\":null,\"rank\":3,\"total\":0,\"leaderBoardId\":0}"));
}

TEST_F(ServerLoggerTest, WaitingRecordsOutliveARestartInOrderWithinTheirBound) {
    // Every record here is one line of the same length in the queue's file.
    const std::size_t line = std::string(R"(["log",{"n":"1","event":"e"}])").size() + 1;
    struct Case {
        const char* bound;
        std::size_t records, bytes;
    } cases[] = {{"records", 5, 1000000}, {"bytes", 100, 5 * line + line / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        auto restart = [&] {
            // The frame after Destroy lets the old client go before a new one takes over the queue
            // file. The bounds are set before the new client's first frame, so that they hold for
            // the queue it finds.
            Destroy(logger->gameObject());
            world->Step();
            logger = GameObject::Create("TovrenSDK")->AddComponent<ServerLogger>();
            logger->autoConnect = false;
            logger->maxWaitingRecords = c.records;
            logger->maxWaitingBytes = c.bytes;
            prototest::Record(*logger, sent);
            world->Step();
            sent.clear();
        };
        const std::string report = "ServerLogger: 3 record(s) for the server dropped";
        const int reportsBefore = world.log().Count(report);
        restart();
        for (int n = 1; n <= 3; ++n) logger->Log("e", {"n", n});
        logger->GetLeaderBoard(1, 1, 10, {});  // a query waits for this run only
        restart();
        EXPECT_EQ(logger->WaitingCount(), 3u) << "the logs came back from the file";
        // Logs 4 and 5 fill the queue to five; 6 and 7 are dropped, and with the user query below
        // they make the three of the report.
        for (int n = 4; n <= 7; ++n) logger->Log("e", {"n", n});
        bool answered = false;
        logger->GetUserInfo(std::nullopt, {}, [&](std::shared_ptr<const SCUserInfo> r) { answered = !r; });
        EXPECT_TRUE(answered) << "a query a full queue drops is answered with nothing at once";
        EXPECT_EQ(world.log().Count(report), reportsBefore) << "counted, not reported one by one";

        logger->OnServerConnect(json::array());
        Handshake();
        std::vector<std::string> logs;
        for (const auto& e : sent)
            if (e.event == "log")
                logs.push_back(e.data);
        std::vector<std::string> expected;
        for (int n = 1; n <= 5; ++n)
            expected.push_back(R"({"n":")" + std::to_string(n) + R"(","event":"e"})");
        EXPECT_EQ(logs, expected) << "the oldest five, in order, once";
        EXPECT_EQ(world.log().Count(report), reportsBefore + 1) << "in one warning";

        // Sending must have taken the records out of the file as well, or this client would load
        // and send them again.
        restart();
        EXPECT_EQ(logger->WaitingCount(), 0u) << "nothing sent is sent again";
    }
}

TEST_F(ServerLoggerTest, AfterTheHandshakeALongQueueDrainsAtThePaceTheServerTakes) {
    for (int n = 0; n < 100; ++n) logger->Log("e", {"n", n});
    logger->OnServerConnect(json::array());
    Handshake();
    auto logs = [&] {
        int count = 0;
        for (const auto& e : sent) count += e.event == "log";
        return count;
    };
    EXPECT_EQ(logs(), logger->drainBurst);
    logger->Log("live", {"n", 100});  // behind the queue, so the order holds
    world->RunFor(5.0);
    // A steady rate follows the burst, with 2 records of slack for where the frames fall. The two
    // settings must leave records queued after 5 seconds and none after 15, or these checks no
    // longer measure the rate.
    EXPECT_NEAR(logs(), logger->drainBurst + 5 * logger->drainPerSecond, 2);
    world->RunFor(10.0);
    ASSERT_EQ(logs(), 101);
    EXPECT_EQ(sent.back().data, R"({"n":"100","event":"live"})");
    EXPECT_EQ(logger->WaitingCount(), 0u);
}

TEST_F(ServerLoggerTest, AQueueFileThatCannotBeWrittenIsReportedOnceAndTheRecordsStillWait) {
    WaitingRecords queue(FileUtil::Join(Application::persistentDataPath(), "no-such-folder/queue.jsonl"));
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(queue.Push("log", {{"n", n}}, nullptr, true, {}));
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(world.log().Count("ServerLogger: cannot keep records for the server in"), 1);
    EXPECT_EQ(queue.PopFront().payload.dump(), R"({"n":0})");
}

TEST_F(ServerLoggerTest, DamagedOrOverlongLinesOfTheQueueFileAreReportedAsDamageNotAsTheBound) {
    const std::string path = FileUtil::Join(Application::persistentDataPath(), "queue.jsonl");
    // Two good lines enclose two bad ones. The long one is well-formed JSON, but at over 5000
    // bytes it is past either bound given to Load.
    FileUtil::WriteAtomic(path, R"(["log",{"n":1}])"
                                "\nnot json\n[\"log\",\"" +
                                    std::string(5000, 'x') + "\"]\n" + R"(["log",{"n":2}])" + "\n");
    WaitingRecords queue(path);
    queue.Load({10, 200});
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.PopFront().payload.dump(), R"({"n":1})");
    EXPECT_EQ(queue.PopFront().payload.dump(), R"({"n":2})");
    // Damaged lines are counted apart from records the bound dropped, or the log would tell of an
    // overflow that never happened.
    EXPECT_EQ(queue.TakeDropped(), 0u) << "nothing was over the bound";
    EXPECT_TRUE(world.log().Contains(LogType::Warning, "ServerLogger: 2 damaged line(s) of " + path));
}

}  // namespace
