// The client against the official socket.io server (tests/platform/net/node/server.js) on
// loopback. Every wait is bounded; nothing here measures time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainThread.h"
#include "platform/net/SocketIoClient.h"
#include "tests/common/LogCapture.h"
#include "tests/platform/net/NodeServer.h"

using json = nlohmann::json;
using namespace std::chrono_literals;
using nettest::NodeServer;
using nettest::PumpUntil;

namespace {

// Fast retries so that reconnection cases finish quickly; the defaults are checked apart.
SocketIoClient::Options FastOptions(const std::string& url) {
    SocketIoClient::Options o;
    o.url = url;
    o.reconnectionDelay = 50ms;
    o.reconnectionDelayMax = 200ms;
    o.timeout = 2000ms;
    return o;
}

// Records every reserved event and every named event asked for, in arrival order.
struct Recorder {
    explicit Recorder(SocketIoClient& client, std::vector<std::string> named = {}) {
        named.insert(named.end(), {"connect", "disconnect", "connect_error", "reconnect_attempt", "reconnect",
                                   "reconnect_failed"});
        for (const auto& name : named) {
            client.On(name, [this, name](const json& args) { events.push_back({name, args}); });
        }
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& e : events) n += e.first == name;
        return n;
    }
    const json* Last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->first == name)
                return &it->second;
        }
        return nullptr;
    }
    std::vector<std::pair<std::string, json>> events;
};

class SocketIoClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThread::Clear();
        MainThread::BindToCurrentThread();
    }
    void TearDown() override { MainThread::Clear(); }
};

}  // namespace

TEST_F(SocketIoClientTest, HandshakeEventsBothWaysAndAcks) {
    NodeServer server({});
    auto options = FastOptions(server.Url());
    options.auth = {{"token", "t-1"}};
    options.query->Set("player", "\xC3\xA9 & =");
    SocketIoClient client(options);
    Recorder rec(client, {"welcome", "echo", "answered"});
    client.On("question", [](const json& args, const SocketIoClient::Reply& reply) {
        reply(json::array({"answer to " + args[0].get<std::string>(), 42}));
    });

    std::vector<json> acks;
    // Emitted before Open: kept and sent once connected.
    client.Emit("echo", json::array({"early"}), [&](const json& a) { acks.push_back(a); });
    client.Open();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("welcome") == 1; }));
    ASSERT_TRUE(client.Connected());
    ASSERT_FALSE(client.Id().empty());
    const json& welcome = (*rec.Last("welcome"))[0];
    EXPECT_EQ(welcome["id"], client.Id());
    EXPECT_EQ(welcome["auth"], options.auth);
    EXPECT_EQ(welcome["query"]["EIO"], "4");
    EXPECT_EQ(welcome["query"]["transport"], "websocket");
    EXPECT_EQ(welcome["query"]["player"], "\xC3\xA9 & =");
    EXPECT_EQ(rec.Count("connect"), 1);
    EXPECT_EQ(rec.Count("reconnect"), 0);

    const json payload =
        json::array({"h\xC3\xA9llo \xE5\xA1\x94", 1.5, json{{"nested", json::array({true, nullptr})}}});
    client.Emit("echo", payload, [&](const json& a) { acks.push_back(a); });
    client.Emit("echo", json::array({"no ack", 7}));
    client.Emit("ask", json::array({"q1"}));
    ASSERT_TRUE(
        PumpUntil([&] { return acks.size() == 2 && rec.Count("echo") == 1 && rec.Count("answered") == 1; }));
    EXPECT_EQ(acks[0], json::array({"early"}));
    EXPECT_EQ(acks[1], payload);
    EXPECT_EQ(*rec.Last("echo"), json::array({"no ack", 7}));
    EXPECT_EQ(*rec.Last("answered"), json::array({"answer to q1", 42}));

    // Off removes exactly one listener: the other one on the same event still hears it.
    int removedCalls = 0;
    int keptCalls = 0;
    auto removed = client.On("echo", [&](const json&) { ++removedCalls; });
    client.On("echo", [&](const json&) { ++keptCalls; });
    client.Off(removed);
    client.Emit("echo", json::array({"again"}));
    ASSERT_TRUE(PumpUntil([&] { return keptCalls == 1; }));
    EXPECT_EQ(removedCalls, 0);
}

TEST_F(SocketIoClientTest, ARecordNestedPastTheLimitIsRefusedAndTheConnectionCarriesOn) {
    ScopedLogCapture log;
    NodeServer server({});
    SocketIoClient client(FastOptions(server.Url()));
    Recorder rec(client, {"welcome", "deep"});
    client.Open();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("welcome") == 1; }));

    client.Emit("deep", json::array({70000}));  // 140 KB of brackets back
    std::vector<json> acks;
    client.Emit("echo", json::array({"after"}), [&](const json& a) { acks.push_back(a); });
    ASSERT_TRUE(PumpUntil([&] { return acks.size() == 1; }));
    EXPECT_EQ(acks[0], json::array({"after"}));
    EXPECT_EQ(rec.Count("deep"), 0);
    EXPECT_EQ(rec.Count("disconnect"), 0);
    EXPECT_TRUE(log->Contains(LogType::Warning,
                              "Socket.IO: Socket.IO packet payload refused: nested deeper than 64 levels"));
}

TEST_F(SocketIoClientTest, ServerRestartReconnectsWithTheLiveQueryAndFlushesBufferedEmits) {
    NodeServer server({});
    SocketIoClient client(FastOptions(server.Url()));
    Recorder rec(client, {"welcome"});
    // What the SDK does: the id of one connection goes out as "session" on the next one.
    client.On("connect", [&](const json&) { client.Query().Set("session", client.Id()); });
    client.Open();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("welcome") == 1; }));
    const std::string firstId = client.Id();
    EXPECT_FALSE((*rec.Last("welcome"))[0]["query"].contains("session"));

    server.Kill();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("disconnect") == 1; }));
    EXPECT_EQ(*rec.Last("disconnect"), json::array({"transport close"}));
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(client.Id().empty());
    // Let at least one attempt fail against the dead port before the server comes back.
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("connect_error") >= 1; }));

    std::vector<int> acked;
    for (int i = 0; i < 5; ++i) {
        client.Emit("echo", json::array({i}), [&](const json& a) { acked.push_back(a[0].get<int>()); });
    }
    server.Restart();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("welcome") == 2 && acked.size() == 5; }));
    EXPECT_EQ(acked, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ((*rec.Last("welcome"))[0]["query"]["session"], firstId);
    EXPECT_NE(client.Id(), firstId);
    EXPECT_TRUE(client.Connected());

    // Attempts count from 1; "reconnect" reports the attempt that made it, right before "connect".
    ASSERT_GE(rec.Count("reconnect_attempt"), 1);
    EXPECT_EQ((*rec.Last("reconnect_attempt"))[0], rec.Count("reconnect_attempt"));
    EXPECT_EQ(*rec.Last("reconnect"), json::array({rec.Count("reconnect_attempt")}));
    auto reconnect = std::find_if(rec.events.begin(), rec.events.end(),
                                  [](const auto& e) { return e.first == "reconnect"; });
    ASSERT_NE(reconnect + 1, rec.events.end());
    EXPECT_EQ((reconnect + 1)->first, "connect");
}

TEST_F(SocketIoClientTest, ASilentServerIsDetectedByItsMissingPings) {
    // Pings come quickly, but either side waits seconds for the other: a loaded machine that
    // stalls a process for a few hundred milliseconds must not read as a dead peer.
    NodeServer server({.pingInterval = 100, .pingTimeout = 3000});
    auto options = FastOptions(server.Url());
    options.query->Set("reportPongs", "1");
    SocketIoClient client(options);
    Recorder rec(client, {"welcome", "pong_seen"});
    client.Open();
    // The server reports every pong it receives: several rounds answered, none missed.
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("pong_seen") >= 5; }));
    EXPECT_EQ(rec.Count("disconnect"), 0);
    EXPECT_EQ(rec.Count("connect"), 1);

    server.Freeze();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("disconnect") == 1; }));
    EXPECT_EQ(*rec.Last("disconnect"), json::array({"ping timeout"}));
    // It keeps trying against the hung server; closing in the middle of that must not hang.
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("reconnect_attempt") >= 1; }));
    client.Close();
    const auto before = rec.events.size();
    PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(rec.events.size(), before);
}

TEST_F(SocketIoClientTest, RefusedAndKickedConnectionsAreReportedAndNotRetried) {
    NodeServer server({});
    {
        auto options = FastOptions(server.Url());
        options.auth = {{"token", "reject"}};
        SocketIoClient client(options);
        Recorder rec(client);
        client.Open();
        ASSERT_TRUE(PumpUntil([&] { return rec.Count("connect_error") == 1; }));
        EXPECT_EQ((*rec.Last("connect_error"))[0]["message"], "not authorized");
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(rec.Count("reconnect_attempt"), 0);
    }
    {
        SocketIoClient client(FastOptions(server.Url()));
        Recorder rec(client);
        client.Open();
        ASSERT_TRUE(PumpUntil([&] { return rec.Count("connect") == 1; }));
        client.Emit("kick");
        ASSERT_TRUE(PumpUntil([&] { return rec.Count("disconnect") == 1; }));
        EXPECT_EQ(*rec.Last("disconnect"), json::array({"io server disconnect"}));
        EXPECT_FALSE(client.Connected());
        // Opening again is the owner's decision, and it works.
        client.Close();
        client.Open();
        ASSERT_TRUE(PumpUntil([&] { return rec.Count("connect") == 2; }));
    }
    {
        // A URL we cannot use is reported the same way as a failed attempt.
        ScopedLogCapture log;
        SocketIoClient::Options options;
        options.url = "ftp://127.0.0.1/";
        SocketIoClient client(options);
        Recorder rec(client);
        client.Open();
        ASSERT_TRUE(PumpUntil([&] { return rec.Count("connect_error") == 1; }));
        EXPECT_TRUE(log->Contains(LogType::Error, "unsupported scheme"));
    }
}

namespace {

// A TCP port that accepts connections into its backlog but never answers a byte.
struct MuteListener {
    MuteListener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 16) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            throw std::runtime_error("cannot listen on loopback");
        }
        port = ntohs(addr.sin_port);
    }
    ~MuteListener() { close(fd); }
    int fd = -1;
    int port = 0;
};

}  // namespace

TEST_F(SocketIoClientTest, ClosingInEveryStateReturnsAndSilencesTheClient) {
    NodeServer server({});
    MuteListener mute;
    enum class Stage { Connecting, Connected, Reconnecting, DestroyedInsideHandler };
    for (Stage stage :
         {Stage::Connecting, Stage::Connected, Stage::Reconnecting, Stage::DestroyedInsideHandler}) {
        SCOPED_TRACE(static_cast<int>(stage));
        std::unique_ptr<NodeServer> doomed;
        std::string url = server.Url();
        if (stage == Stage::Connecting)
            url = "ws://127.0.0.1:" + std::to_string(mute.port) + "/socket.io/";
        if (stage == Stage::Reconnecting) {
            doomed = std::make_unique<NodeServer>(NodeServer::Config{});
            url = doomed->Url();
        }
        auto client = std::make_unique<SocketIoClient>(FastOptions(url));
        int calls = 0;
        auto count = [&](const json&) { ++calls; };
        for (const char* name : {"connect", "disconnect", "connect_error", "reconnect_attempt", "flood"}) {
            client->On(name, count);
        }
        client->Open();
        switch (stage) {
            case Stage::Connecting:
                // Stuck in the WebSocket handshake: nothing to wait for.
                break;
            case Stage::Connected:
                ASSERT_TRUE(PumpUntil([&] { return client->Connected(); }));
                // Acks still in flight are dropped without a call.
                client->Emit("echo", json::array({1}), [&](const json&) { ++calls; });
                break;
            case Stage::Reconnecting:
                ASSERT_TRUE(PumpUntil([&] { return client->Connected(); }));
                doomed->Kill();
                ASSERT_TRUE(PumpUntil([&] { return calls >= 3; }));  // connect, disconnect, connect_error
                break;
            case Stage::DestroyedInsideHandler: {
                ASSERT_TRUE(PumpUntil([&] { return client->Connected(); }));
                // The server sends many events at once; the first handler destroys the client
                // while the rest are already queued on the main thread.
                int floods = 0;
                client->On("flood", [&](const json&) {
                    ++floods;
                    client.reset();
                });
                client->Emit("flood", json::array({200}));
                ASSERT_TRUE(PumpUntil([&] { return client == nullptr; }));
                PumpUntil([] { return false; }, 100ms);
                EXPECT_EQ(floods, 1);
                continue;
            }
        }
        client->Close();
        const int atClose = calls;
        PumpUntil([] { return false; }, 100ms);
        EXPECT_EQ(calls, atClose);
        EXPECT_FALSE(client->Connected());
        client.reset();  // and the destructor after Close is fine too
    }
}

TEST_F(SocketIoClientTest, ReconnectionDefaultsFollowTheReferenceClient) {
    SocketIoClient::Options defaults;
    EXPECT_TRUE(defaults.reconnection);
    EXPECT_LT(defaults.reconnectionAttempts, 0);
    EXPECT_EQ(defaults.reconnectionDelay, 1000ms);
    EXPECT_EQ(defaults.reconnectionDelayMax, 5000ms);
    EXPECT_DOUBLE_EQ(defaults.randomizationFactor, 0.5);

    // A limit on attempts ends with "reconnect_failed" after exactly that many.
    MuteListener mute;
    close(mute.fd);  // nobody listens any more: every attempt is refused at once
    mute.fd = -1;
    auto options = FastOptions("ws://127.0.0.1:" + std::to_string(mute.port) + "/");
    options.reconnectionDelay = 1ms;
    options.reconnectionDelayMax = 4ms;
    options.reconnectionAttempts = 3;
    SocketIoClient client(options);
    Recorder rec(client);
    client.Open();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("reconnect_failed") == 1; }));
    EXPECT_EQ(rec.Count("reconnect_attempt"), 3);
    EXPECT_EQ(rec.Count("connect_error"), 4);  // the first try and three retries
    EXPECT_EQ(rec.Count("connect"), 0);
}

TEST_F(SocketIoClientTest, WssChecksTheCertificateChainAndTheHostName) {
    // A throw-away authority-less certificate for "localhost" only, made with the openssl tool.
    char dirTemplate[] = "/tmp/th-net-tls-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const std::string cert = dir + "/cert.pem";
    const std::string key = dir + "/key.pem";
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout '" +
        key + "' -out '" + cert + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    NodeServer server({.cert = cert, .key = key});

    struct Case {
        const char* what;
        std::string host;
        bool trustCert;
        bool connects;
    };
    const std::vector<Case> cases = {
        {"trusted certificate naming the host", "localhost", true, true},
        {"certificate from nobody we trust", "localhost", false, false},
        {"trusted certificate naming another host", "127.0.0.1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto options = FastOptions(server.Url("wss", c.host));
        options.reconnection = false;
        if (c.trustCert)
            options.extraCaFile = cert;
        SocketIoClient client(options);
        Recorder rec(client, {"welcome"});
        client.Open();
        ASSERT_TRUE(PumpUntil([&] { return rec.Count("welcome") + rec.Count("connect_error") > 0; }));
        if (c.connects) {
            EXPECT_TRUE(client.Connected());
            bool acked = false;
            client.Emit("echo", json::array({"over tls"}),
                        [&](const json& a) { acked = a[0] == "over tls"; });
            EXPECT_TRUE(PumpUntil([&] { return acked; }));
        } else {
            ASSERT_EQ(rec.Count("connect_error"), 1);
            const std::string message = (*rec.Last("connect_error"))[0]["message"];
            EXPECT_NE(message.find("tls handshake"), std::string::npos) << message;
            EXPECT_EQ(rec.Count("welcome"), 0);
        }
    }
    std::filesystem::remove_all(dir);
}
