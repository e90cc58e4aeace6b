#pragma once
// Private to the Socket.IO client (platform/net and the browser's platform/web): the parts that
// both builds share. The client's main-thread half (listeners, acks, the epoch) is Impl; the
// protocol (handshake, pings, the namespace connect, buffering, back-off) is SocketIoSession,
// which drives a SocketIoTransport: on the desktop a WebSocket on the client's network thread,
// in a page the browser's own WebSocket on the page's one thread. Nothing here needs Boost.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Backoff.h"
#include "platform/net/SocketIoClient.h"
#include "platform/net/SocketIoPacket.h"

// Where to connect, taken from a ws://, wss://, http:// or https:// URL.
struct SocketEndpoint {
    bool tls = false;
    std::string host;  // without brackets
    std::string port;
    std::string path = "/socket.io/";
    std::string query;  // the URL's own query, without '?'
    std::string hostHeader;

    static std::optional<SocketEndpoint> Parse(const std::string& url, std::string* error);
};

// RFC 3986 unreserved characters pass, everything else is %XX (query keys and values).
std::string PercentEncode(std::string_view text);

// A Socket.IO packet as the Engine.IO message frame that carries it.
std::string MessageFrame(const SocketPacket& packet);

// Main-thread side. Everything here is touched on the main thread only; the session reaches it
// exclusively through MainThread::Post closures that check `epoch` first, so a closure queued
// before Close() finds a newer epoch and does nothing.
struct SocketIoClient::Impl {
    struct Listener {
        ListenerId id;
        std::shared_ptr<EventReplyHandler> handler;
    };
    std::map<std::string, std::vector<Listener>> listeners;
    ListenerId nextListener = 1;
    std::map<std::uint64_t, AckCallback> acks;
    std::uint64_t nextAck = 0;
    std::uint64_t epoch = 1;
    bool connected = false;
    std::string id;
    std::string nsp;
    Network* net = nullptr;
    // Frames emitted before the first Open() (or after Close()), handed to the next Open().
    std::vector<std::string> early;

    void SendFrame(std::string frame);
    void Fire(const std::string& event, const nlohmann::json& args, const Reply& reply = {});
    void Acked(std::uint64_t id, const nlohmann::json& args);
};

// What the session needs from the place it runs. Every call and every report happens on the
// session's own thread.
class SocketIoTransport {
public:
    enum class Timer { Attempt, Ping, Retry };
    static constexpr int kTimers = 3;

    virtual ~SocketIoTransport() = default;
    // Replaces the link by a new one to `target` (the Engine.IO path and query); its reports
    // reach the session tagged with `gen`.
    virtual void OpenLink(std::uint64_t gen, const std::string& target) = 0;
    virtual void Send(std::string frame) = 0;
    // Forgets the link: `graceful` sends what is queued and a WebSocket close first, else the
    // connection is dropped at once. Nothing more is reported from it. No link: nothing happens.
    virtual void CloseLink(bool graceful) = 0;
    // Runs `fire` once after `after`, replacing what the timer held. A timer that fires just as
    // it is replaced or disarmed may still run: its callback checks that it is still wanted.
    virtual void Arm(Timer timer, std::chrono::milliseconds after, std::function<void()> fire) = 0;
    virtual void Disarm(Timer timer) = 0;
};

// One connection's life: attempts, the open namespace, pings, back-off between attempts.
class SocketIoSession {
public:
    SocketIoSession(const SocketIoClient::Options& options, SocketEndpoint endpoint,
                    std::shared_ptr<SocketIoClient::Impl> impl, std::vector<std::string> early,
                    SocketIoTransport& transport);

    const SocketEndpoint& endpoint() const { return endpoint_; }

    void Start();
    // Sends now when connected, else keeps it for the next connect.
    void Send(std::string frame);
    // For good: tells the server when connected and closes the link gracefully, else drops it.
    void Close();

    // From the transport.
    void OnLinkText(std::uint64_t gen, const std::string& text);
    // `reason` is "transport close" / "transport error" once open, else the failing step.
    void OnLinkFailed(std::uint64_t gen, const std::string& reason);

private:
    enum class State { Idle, Waiting, Connecting, Connected, Closed };
    using Timer = SocketIoTransport::Timer;

    template <class F>
    void ToMain(F&& fn);
    void FireOnMain(std::string event, nlohmann::json args);
    std::string Target() const;
    SocketPacket Packet(SocketPacketType type) const;
    void StartAttempt();
    void ArmPingWatchdog();
    void OnPacket(SocketPacket packet);
    void OnConnected(const SocketPacket& packet);
    void OnEvent(SocketPacket packet);
    void Drop(bool graceful = false);
    void Disconnected(std::string reason);
    void Lost(const std::string& reason);
    void ScheduleRetry();

    SocketIoClient::Options options_;
    SocketEndpoint endpoint_;
    std::shared_ptr<SocketIoClient::Impl> impl_;
    std::uint64_t epoch_;
    SocketIoTransport& transport_;
    Backoff backoff_;
    std::deque<std::string> buffer_;
    EngineHandshake handshake_;
    State state_ = State::Idle;
    // Bumped whenever a link is given up, so that its late reports and timers are ignored.
    std::uint64_t gen_ = 0;
};

// What SocketIoClient::Open starts: a session on its transport. Each build defines Start.
struct SocketIoClient::Network {
    virtual ~Network() = default;
    // Main thread: hands a frame to the session, on the session's thread.
    virtual void PostFrame(std::string frame) = 0;
    // Main thread: closes the session and returns once it has stopped.
    virtual void Stop() = 0;

    static std::unique_ptr<Network> Start(const Options& options, SocketEndpoint endpoint,
                                          std::shared_ptr<Impl> impl, std::vector<std::string> early);
};
