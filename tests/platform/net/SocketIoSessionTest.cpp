// The session both builds share, over a transport the test drives by hand: what a real server
// cannot be made to do on cue (a report arriving from a link already given up, a timer firing
// just after it was replaced) is played here frame by frame.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainThread.h"
#include "platform/net/SocketIoSession.h"

using json = nlohmann::json;
using Timer = SocketIoTransport::Timer;

namespace {

struct ScriptedTransport : SocketIoTransport {
    std::vector<std::uint64_t> opened;
    std::vector<std::string> sent;
    int closed = 0;
    std::array<std::function<void()>, kTimers> armed;

    void OpenLink(std::uint64_t gen, const std::string&) override { opened.push_back(gen); }
    void Send(std::string frame) override { sent.push_back(std::move(frame)); }
    void CloseLink(bool) override { ++closed; }
    void Arm(Timer timer, std::chrono::milliseconds, std::function<void()> fire) override {
        armed[static_cast<int>(timer)] = std::move(fire);
    }
    void Disarm(Timer timer) override { armed[static_cast<int>(timer)] = nullptr; }
};

class SocketIoSessionTest : public ::testing::Test {
protected:
    SocketIoSessionTest() {
        MainThread::Clear();
        MainThread::BindToCurrentThread();
        options.reconnectionDelay = std::chrono::milliseconds(10);
        for (const char* name :
             {"connect", "disconnect", "connect_error", "reconnect_attempt", "reconnect", "late"}) {
            impl->listeners[name].push_back(
                {0, std::make_shared<SocketIoClient::EventReplyHandler>(
                        [this, name](const json&, const SocketIoClient::Reply&) { heard.push_back(name); })});
        }
        endpoint = *SocketEndpoint::Parse("ws://127.0.0.1:1/", &error);
    }
    ~SocketIoSessionTest() override { MainThread::Clear(); }

    // Hands the main thread what the session posted, and returns what the client heard.
    std::vector<std::string> Heard() {
        while (MainThread::Dispatch() > 0) {
        }
        return std::exchange(heard, {});
    }
    void ConnectOn(SocketIoSession& session, std::uint64_t gen) {
        session.OnLinkText(gen, R"(0{"sid":"e","pingInterval":100,"pingTimeout":100})");
        session.OnLinkText(gen, R"(40{"sid":"s"})");
    }

    SocketIoClient::Options options;
    std::shared_ptr<SocketIoClient::Impl> impl = std::make_shared<SocketIoClient::Impl>();
    std::string error;
    SocketEndpoint endpoint;
    ScriptedTransport transport;
    std::vector<std::string> heard;
};

}  // namespace

TEST_F(SocketIoSessionTest, ReportsAndTimersOfALinkGivenUpChangeNothing) {
    SocketIoSession session(options, endpoint, impl, {"42[\"early\"]"}, transport);
    session.Start();
    ASSERT_EQ(transport.opened.size(), 1u);
    const auto first = transport.opened[0];
    auto staleAttempt = transport.armed[static_cast<int>(Timer::Attempt)];
    ASSERT_TRUE(staleAttempt);
    ConnectOn(session, first);
    EXPECT_EQ(Heard(), std::vector<std::string>{"connect"});
    // The emit kept from before the connect follows the namespace connect, in order.
    ASSERT_EQ(transport.sent.size(), 2u);
    EXPECT_EQ(transport.sent[1], "42[\"early\"]");
    auto stalePing = transport.armed[static_cast<int>(Timer::Ping)];
    ASSERT_TRUE(stalePing);

    session.OnLinkFailed(first, "transport close");
    EXPECT_EQ(Heard(), std::vector<std::string>{"disconnect"});

    // The dead link speaks again: nobody hears of it.
    session.OnLinkText(first, R"(42["late"])");
    session.OnLinkFailed(first, "transport error");
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(transport.opened.size(), 1u) << "no attempt but the scheduled one";

    auto retry = transport.armed[static_cast<int>(Timer::Retry)];
    ASSERT_TRUE(retry);
    retry();
    ASSERT_EQ(transport.opened.size(), 2u);
    const auto second = transport.opened[1];
    EXPECT_NE(second, first);
    // While the second attempt is under way, the first link's connect reply and its timers
    // (fired just as they were replaced) are still the first link's.
    session.OnLinkText(first, R"(40{"sid":"old"})");
    stalePing();
    staleAttempt();
    EXPECT_EQ(Heard(), std::vector<std::string>{"reconnect_attempt"});
    ConnectOn(session, second);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"reconnect", "connect"}));

    // Closed for good: a last report and a last retry timer start nothing.
    session.Close();
    session.OnLinkFailed(second, "transport close");
    retry();
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(transport.opened.size(), 2u);
}
