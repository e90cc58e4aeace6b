// The Socket.IO client of the browser build, behind the same SocketIoClient interface as the
// desktop one: Engine.IO v4 / Socket.IO v5 over the browser's own WebSocket. There is no network
// thread in a page, so the socket's events arrive on the main thread from the browser's event
// loop; they are still handed to the game through MainThread::Post, so handlers run from the
// frame loop's dispatch exactly as on the desktop, and a closure queued before Close() finds a
// newer epoch and does nothing.

#include <emscripten/emscripten.h>

#include <deque>
#include <map>
#include <optional>

#include "platform/Debug.h"
#include "platform/MainThread.h"
#include "platform/net/Backoff.h"
#include "platform/net/SocketIoClient.h"
#include "platform/net/SocketIoPacket.h"
#include "platform/web/WebBridge.h"

using json = nlohmann::json;

void QueryParameters::Set(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
}

void QueryParameters::Remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

void QueryParameters::Clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

std::map<std::string, std::string> QueryParameters::Snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

namespace {

// RFC 3986 unreserved characters pass, everything else is %XX.
std::string Encode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// ws://, wss://, http:// or https:// to the WebSocket URL of the Engine.IO endpoint, without
// the query the client adds; empty (with `error`) for anything else.
std::string WebSocketBase(const std::string& url, std::string& query, std::string& error) {
    std::string scheme, rest;
    for (const char* s : {"ws://", "wss://", "http://", "https://"})
        if (url.rfind(s, 0) == 0) {
            scheme = s;
            rest = url.substr(scheme.size());
        }
    if (scheme.empty() || rest.empty() || rest.front() == '/') {
        error = "not a ws://, wss://, http:// or https:// URL: \"" + url.substr(0, 200) + "\"";
        return {};
    }
    bool tls = scheme == "wss://" || scheme == "https://";
    if (auto q = rest.find('?'); q != std::string::npos) {
        query = rest.substr(q + 1);
        rest.resize(q);
    }
    auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash),
                path = slash == std::string::npos ? "" : rest.substr(slash);
    if (path.empty() || path == "/")
        path = "/socket.io/";
    return (tls ? "wss://" : "ws://") + authority + path;
}

}  // namespace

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
    std::vector<std::string> early;

    void SendFrame(std::string frame);

    void Fire(const std::string& event, const json& args, const Reply& reply = {}) {
        auto it = listeners.find(event);
        if (it == listeners.end())
            return;
        std::vector<std::shared_ptr<EventReplyHandler>> handlers;
        for (const auto& l : it->second) handlers.push_back(l.handler);
        const auto at = epoch;
        for (const auto& h : handlers) {
            try {
                (*h)(args, reply);
            } catch (const std::exception& e) {
                Debug::LogError("Socket.IO handler for \"" + event + "\" failed: " + e.what());
            }
            if (epoch != at)
                return;
        }
    }
};

// One connection's life: attempts, the open socket, pings, back-off between attempts.
struct SocketIoClient::Network final : WebBridge::SocketOwner {
    enum class State { Idle, Connecting, Connected, Waiting, Closed };

    Network(const Options& options, std::string base, std::string baseQuery, std::shared_ptr<Impl> impl,
            std::vector<std::string> early)
        : options_(options),
          base_(std::move(base)),
          baseQuery_(std::move(baseQuery)),
          impl_(std::move(impl)),
          epoch_(impl_->epoch),
          backoff_(options.reconnectionDelay, options.reconnectionDelayMax, options.randomizationFactor) {
        for (auto& f : early) buffer_.push_back(std::move(f));
        StartAttempt();
    }

    ~Network() override { Stop(); }

    void Stop() {
        if (state_ == State::Closed)
            return;
        const bool wasConnected = state_ == State::Connected;
        state_ = State::Closed;
        if (socket_ && wasConnected) {
            SocketPacket bye;
            bye.type = SocketPacketType::Disconnect;
            bye.nsp = options_.nsp;
            WebBridge::SocketSend(socket_, EnginePacket{EnginePacketType::Message, bye.Encode()}.Encode());
        }
        Drop();
        WebBridge::CancelTimer(retryTimer_);
    }

    void PostFrame(std::string frame) {
        if (state_ == State::Connected && socket_)
            WebBridge::SocketSend(socket_, frame);
        else if (state_ != State::Closed)
            buffer_.push_back(std::move(frame));
    }

    template <class F>
    void ToMain(F&& fn) {
        MainThread::Post([impl = impl_, epoch = epoch_, f = std::forward<F>(fn)]() mutable {
            if (impl->epoch == epoch)
                f(*impl);
        });
    }

    void FireOnMain(std::string event, json args) {
        ToMain([e = std::move(event), a = std::move(args)](Impl& impl) { impl.Fire(e, a); });
    }

    std::string Url() const {
        std::string u = base_ + "?EIO=4&transport=websocket";
        if (!baseQuery_.empty())
            u += "&" + baseQuery_;
        for (const auto& [k, v] : options_.query->Snapshot()) u += "&" + Encode(k) + "=" + Encode(v);
        return u;
    }

    void StartAttempt() {
        if (state_ == State::Closed)
            return;
        state_ = State::Connecting;
        socket_ = WebBridge::SocketOpen(Url(), this);
        auto ms = static_cast<int>(options_.timeout.count());
        attemptTimer_ = WebBridge::SetTimer(ms, [this, s = socket_] {
            if (s == socket_ && state_ == State::Connecting)
                Lost("timeout");
        });
    }

    void ArmPingWatchdog() {
        WebBridge::CancelTimer(pingTimer_);
        pingTimer_ =
            WebBridge::SetTimer(handshake_.pingInterval + handshake_.pingTimeout, [this, s = socket_] {
                if (s == socket_ && (state_ == State::Connecting || state_ == State::Connected))
                    Lost("ping timeout");
            });
    }

    void OnSocketText(int socket, std::string text) override {
        if (socket != socket_)
            return;
        auto packet = EnginePacket::Decode(text);
        if (!packet) {
            Debug::LogWarning("Socket.IO: unknown Engine.IO frame ignored: " + text.substr(0, 64));
            return;
        }
        switch (packet->type) {
            case EnginePacketType::Open: {
                std::string error;
                auto h = EngineHandshake::Parse(packet->data, &error);
                if (!h) {
                    Debug::LogError("Socket.IO: " + error);
                    return Lost("bad open packet");
                }
                handshake_ = *h;
                ArmPingWatchdog();
                SocketPacket connect;
                connect.type = SocketPacketType::Connect;
                connect.nsp = options_.nsp;
                if (options_.auth.is_object())
                    connect.data = options_.auth;
                WebBridge::SocketSend(socket_,
                                      EnginePacket{EnginePacketType::Message, connect.Encode()}.Encode());
                break;
            }
            case EnginePacketType::Ping:
                WebBridge::SocketSend(socket_, EnginePacket{EnginePacketType::Pong, packet->data}.Encode());
                ArmPingWatchdog();
                break;
            case EnginePacketType::Close:
                Lost("transport close");
                break;
            case EnginePacketType::Message:
                OnSocketPacket(packet->data);
                break;
            default:
                break;
        }
    }

    void OnSocketPacket(const std::string& text) {
        std::string error;
        auto p = SocketPacket::Decode(text, &error);
        if (!p) {
            Debug::LogWarning("Socket.IO: " + error);
            return;
        }
        if (p->nsp != options_.nsp)
            return;
        switch (p->type) {
            case SocketPacketType::Connect: {
                if (state_ != State::Connecting)
                    return;
                std::string sid = p->HasData() ? p->data.value("sid", "") : "";
                WebBridge::CancelTimer(attemptTimer_);
                state_ = State::Connected;
                while (!buffer_.empty()) {
                    WebBridge::SocketSend(socket_, buffer_.front());
                    buffer_.pop_front();
                }
                const int attempts = backoff_.Attempts();
                backoff_.Reset();
                ToMain([sid = std::move(sid), attempts](Impl& impl) {
                    impl.connected = true;
                    impl.id = sid;
                    const auto at = impl.epoch;
                    if (attempts > 0)
                        impl.Fire("reconnect", json::array({attempts}));
                    if (impl.epoch == at)
                        impl.Fire("connect", json::array());
                });
                break;
            }
            case SocketPacketType::ConnectError: {
                if (state_ != State::Connecting)
                    return;
                // Refused by the server: retrying on a timer would only be refused again.
                json reason = p->data.is_string() ? json{{"message", p->data}} : p->data;
                Drop();
                state_ = State::Idle;
                FireOnMain("connect_error", json::array({reason}));
                break;
            }
            case SocketPacketType::Disconnect: {
                if (state_ != State::Connected)
                    return;
                Drop();
                state_ = State::Idle;
                Disconnected("io server disconnect");
                break;
            }
            case SocketPacketType::Event: {
                if (state_ != State::Connected)
                    return;
                std::string name = p->data[0].get<std::string>();
                p->data.erase(0);
                ToMain([name = std::move(name), args = std::move(p->data), id = p->id,
                        weak = std::weak_ptr<Impl>(impl_), epoch = epoch_](Impl& impl) {
                    Reply reply;
                    if (id) {
                        auto once = std::make_shared<bool>(false);
                        reply = [weak, id, epoch, once](json answer) {
                            auto target = weak.lock();
                            if (!target || target->epoch != epoch || *once)
                                return;
                            *once = true;
                            SocketPacket ack;
                            ack.type = SocketPacketType::Ack;
                            ack.nsp = target->nsp;
                            ack.id = *id;
                            ack.data =
                                answer.is_array() ? std::move(answer) : json::array({std::move(answer)});
                            target->SendFrame(EnginePacket{EnginePacketType::Message, ack.Encode()}.Encode());
                        };
                    }
                    impl.Fire(name, args, reply);
                });
                break;
            }
            case SocketPacketType::Ack: {
                ToMain([id = *p->id, args = std::move(p->data)](Impl& impl) {
                    auto it = impl.acks.find(id);
                    if (it == impl.acks.end())
                        return;
                    auto callback = std::move(it->second);
                    impl.acks.erase(it);
                    try {
                        callback(args);
                    } catch (const std::exception& e) {
                        Debug::LogError(std::string("Socket.IO ack callback failed: ") + e.what());
                    }
                });
                break;
            }
            default:
                break;
        }
    }

    void OnSocketClosed(int socket, const std::string& reason) override {
        if (socket != socket_)
            return;
        Lost(reason);
    }

    // Forgets the current socket: later reports from it are ignored.
    void Drop() {
        WebBridge::CancelTimer(attemptTimer_);
        WebBridge::CancelTimer(pingTimer_);
        if (socket_)
            WebBridge::SocketClose(socket_);
        socket_ = 0;
    }

    void Disconnected(std::string reason) {
        ToMain([r = std::move(reason)](Impl& impl) {
            impl.connected = false;
            impl.id.clear();
            impl.Fire("disconnect", json::array({r}));
        });
    }

    void Lost(const std::string& reason) {
        if (state_ == State::Closed)
            return;
        const bool wasConnected = state_ == State::Connected;
        Drop();
        state_ = State::Idle;
        if (wasConnected)
            Disconnected(reason);
        else
            FireOnMain("connect_error", json::array({json{{"message", reason}}}));
        if (options_.reconnection)
            ScheduleRetry();
    }

    void ScheduleRetry() {
        if (options_.reconnectionAttempts >= 0 && backoff_.Attempts() >= options_.reconnectionAttempts) {
            FireOnMain("reconnect_failed", json::array());
            return;
        }
        state_ = State::Waiting;
        retryTimer_ = WebBridge::SetTimer(static_cast<int>(backoff_.Next().count()), [this] {
            if (state_ != State::Waiting)
                return;
            FireOnMain("reconnect_attempt", json::array({backoff_.Attempts()}));
            StartAttempt();
        });
    }

    Options options_;
    std::string base_, baseQuery_;
    std::shared_ptr<Impl> impl_;
    std::uint64_t epoch_;
    Backoff backoff_;
    std::deque<std::string> buffer_;
    EngineHandshake handshake_;
    State state_ = State::Idle;
    int socket_ = 0;
    int attemptTimer_ = 0, pingTimer_ = 0, retryTimer_ = 0;
};

void SocketIoClient::Impl::SendFrame(std::string frame) {
    if (net)
        net->PostFrame(std::move(frame));
    else
        early.push_back(std::move(frame));
}

SocketIoClient::SocketIoClient(Options options)
    : options_(std::move(options)), impl_(std::make_shared<Impl>()) {
    if (!options_.query)
        options_.query = std::make_shared<QueryParameters>();
    if (options_.nsp.empty() || options_.nsp.front() != '/')
        options_.nsp = "/" + options_.nsp;
    impl_->nsp = options_.nsp;
}

SocketIoClient::~SocketIoClient() {
    Close();
}

void SocketIoClient::Open() {
    if (net_)
        return;
    std::string error, query;
    std::string base = WebSocketBase(options_.url, query, error);
    if (base.empty()) {
        Debug::LogError("Socket.IO: " + error);
        MainThread::Post([impl = impl_, epoch = impl_->epoch, error] {
            if (impl->epoch == epoch)
                impl->Fire("connect_error", json::array({json{{"message", error}}}));
        });
        return;
    }
    net_ = std::make_unique<Network>(options_, std::move(base), std::move(query), impl_,
                                     std::move(impl_->early));
    impl_->early.clear();
    impl_->net = net_.get();
}

void SocketIoClient::Close() {
    ++impl_->epoch;
    impl_->net = nullptr;
    impl_->connected = false;
    impl_->id.clear();
    impl_->acks.clear();
    if (net_) {
        net_->Stop();
        net_.reset();
    }
}

SocketIoClient::ListenerId SocketIoClient::On(const std::string& event, EventHandler handler) {
    return On(event,
              EventReplyHandler([h = std::move(handler)](const json& args, const Reply&) { h(args); }));
}

SocketIoClient::ListenerId SocketIoClient::On(const std::string& event, EventReplyHandler handler) {
    const auto id = impl_->nextListener++;
    impl_->listeners[event].push_back({id, std::make_shared<EventReplyHandler>(std::move(handler))});
    return id;
}

void SocketIoClient::Off(ListenerId id) {
    for (auto it = impl_->listeners.begin(); it != impl_->listeners.end(); ++it) {
        auto& list = it->second;
        for (auto l = list.begin(); l != list.end(); ++l)
            if (l->id == id) {
                list.erase(l);
                if (list.empty())
                    impl_->listeners.erase(it);
                return;
            }
    }
}

void SocketIoClient::OffAll(const std::string& event) {
    impl_->listeners.erase(event);
}

void SocketIoClient::Emit(const std::string& event, json args, AckCallback ack) {
    std::optional<std::uint64_t> id;
    if (ack) {
        id = impl_->nextAck++;
        impl_->acks.emplace(*id, std::move(ack));
    }
    const auto packet = SocketPacket::Event(event, args, id, options_.nsp);
    impl_->SendFrame(EnginePacket{EnginePacketType::Message, packet.Encode()}.Encode());
}

void SocketIoClient::EmitText(const std::string& event, std::string_view argsText, AckCallback ack) {
    std::optional<std::uint64_t> id;
    if (ack) {
        id = impl_->nextAck++;
        impl_->acks.emplace(*id, std::move(ack));
    }
    const auto packet = SocketPacket::EventText(event, argsText, id, options_.nsp);
    impl_->SendFrame(EnginePacket{EnginePacketType::Message, packet.Encode()}.Encode());
}

bool SocketIoClient::Connected() const {
    return impl_->connected;
}

const std::string& SocketIoClient::Id() const {
    return impl_->id;
}
