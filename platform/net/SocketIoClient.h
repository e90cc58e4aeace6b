#pragma once
// Our Socket.IO client: Engine.IO v4 / Socket.IO v5 over a WebSocket (ws:// or wss://), the only
// transport we need. One client owns one connection to one namespace and, on the desktop, one
// network thread (a page has none: the browser's WebSocket reports on the page's thread).
//
// How it is meant to be used, from the main thread:
//
//     SocketIoClient::Options options;
//     options.url = "ws://127.0.0.1:8888/socket.io/";
//     SocketIoClient client(options);
//     client.On("connect", [&](const nlohmann::json&) { client.Query().Set("session", client.Id()); });
//     client.On("user_info", [](const nlohmann::json& args) { ... args[0] ... });
//     client.Open();
//     client.Emit("log", nlohmann::json::array({record}), [](const nlohmann::json& reply) { ... });
//
// Every callback runs on the main thread, from MainThread::Dispatch, never on the network
// thread; so handlers, emits and game state need no locking. Once Close() (or the destructor)
// has returned, no callback of this client runs any more, including ones already queued.
//
// Emits made while not connected are kept and sent, in order, as soon as the namespace is
// connected again. The connection is retried with exponential back-off and jitter until it
// succeeds, unless the server itself disconnected us or rejected the namespace connect.
//
// Reserved event names, delivered through On() with these arguments:
//   "connect"            []                 the namespace is connected; Id() is the new id
//   "disconnect"         [reason]           "io server disconnect", "io client disconnect",
//                                           "ping timeout", "transport close", "transport error"
//   "connect_error"      [{"message":...}]  an attempt failed (or the server refused the connect,
//                                           in which case its payload is passed on as sent)
//   "reconnect_attempt"  [attempt]          a reconnection attempt starts (1, 2, ...)
//   "reconnect"          [attempt]          a reconnection succeeded; fired just before "connect"
//   "reconnect_failed"   []                 the attempt limit was reached
//
// Boost stays out of this header on purpose: including it costs no more than <nlohmann/json>.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Extra query parameters of the connection request, read afresh at every (re)connect. It is
// shared with the network thread, hence the lock; change it from anywhere at any time.
class QueryParameters {
public:
    void Set(const std::string& key, const std::string& value);
    void Remove(const std::string& key);
    void Clear();
    std::map<std::string, std::string> Snapshot() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

class SocketIoClient {
public:
    using EventHandler = std::function<void(const nlohmann::json& args)>;
    // For server emits that wait for an answer: call `reply` (once) with the answer's arguments.
    using Reply = std::function<void(nlohmann::json args)>;
    using EventReplyHandler = std::function<void(const nlohmann::json& args, const Reply& reply)>;
    using AckCallback = std::function<void(const nlohmann::json& args)>;
    using ListenerId = std::uint64_t;

    struct Options {
        // ws://, wss://, http:// or https:// (the last two mean the same as the first two).
        // The path is the Engine.IO endpoint; "/socket.io/" when the URL has none.
        std::string url;
        std::string nsp = "/";
        // Sent with the namespace connect packet when it is an object.
        nlohmann::json auth;
        // Shared so that a caller can keep changing the parameters after construction.
        std::shared_ptr<QueryParameters> query = std::make_shared<QueryParameters>();

        bool reconnection = true;
        int reconnectionAttempts = -1;  // negative: no limit
        std::chrono::milliseconds reconnectionDelay{1000};
        std::chrono::milliseconds reconnectionDelayMax{5000};
        double randomizationFactor = 0.5;
        // Budget of one attempt, from name lookup to the namespace connect reply.
        std::chrono::milliseconds timeout{20000};

        // wss: the system's trust store is always used; a PEM file here is trusted in addition
        // (a private server's own authority).
        std::string extraCaFile;
    };

    explicit SocketIoClient(Options options);
    ~SocketIoClient();
    SocketIoClient(const SocketIoClient&) = delete;
    SocketIoClient& operator=(const SocketIoClient&) = delete;

    // Starts connecting (and the network thread). Does nothing while already open.
    void Open();
    // Disconnects (telling the server when connected) and stops the network thread. Pending
    // acks are dropped without a call. Safe in every state; Open() may be called again later.
    void Close();

    ListenerId On(const std::string& event, EventHandler handler);
    ListenerId On(const std::string& event, EventReplyHandler handler);
    void Off(ListenerId id);
    void OffAll(const std::string& event);

    // `args` is the argument list as a JSON array; any other value is sent as the one argument
    // (wrap an array in an array to send it as a single argument). `ack` runs with the
    // server's answer.
    void Emit(const std::string& event, nlohmann::json args = nlohmann::json::array(), AckCallback ack = {});
    // The same with the argument list given as JSON text, sent exactly as written (member order
    // kept). The text must be a JSON array.
    void EmitText(const std::string& event, std::string_view argsText, AckCallback ack = {});

    // As seen by the main thread: these change just before "connect"/"disconnect" are delivered.
    bool Connected() const;
    // The namespace connection's id, empty while not connected.
    const std::string& Id() const;
    QueryParameters& Query() { return *options_.query; }
    const Options& options() const { return options_; }

    struct Impl;
    struct Network;

private:
    Options options_;
    std::shared_ptr<Impl> impl_;
    std::unique_ptr<Network> net_;
};
