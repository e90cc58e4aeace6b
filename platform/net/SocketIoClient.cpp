#include "platform/net/SocketIoClient.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Debug.h"
#include "platform/MainThread.h"
#include "platform/net/Backoff.h"
#include "platform/net/SocketIoPacket.h"
#include "platform/net/WebSocketLink.h"

namespace asio = boost::asio;
using error_code = boost::system::error_code;
using json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// QueryParameters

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

// ---------------------------------------------------------------------------------------------
// Main-thread side. Everything here is touched on the main thread only; the network thread
// reaches it exclusively through MainThread::Post closures that check `epoch` first, so a
// closure queued before Close() finds a newer epoch and does nothing.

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

    void Fire(const std::string& event, const json& args, const Reply& reply = {}) {
        auto it = listeners.find(event);
        if (it == listeners.end())
            return;
        // A handler may add or remove listeners, close the client or destroy it: work on a copy
        // and stop as soon as the epoch moves.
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

// ---------------------------------------------------------------------------------------------
// WebSocket link: one TCP (+TLS) + WebSocket connection attempt. Lives on the network thread.

// ---------------------------------------------------------------------------------------------
// Network side: one io_context, one thread, created by Open() and destroyed by Close().

struct SocketIoClient::Network final : WebSocketLinkOwner {
    enum class State { Idle, Waiting, Connecting, Connected, Closed };

    Network(const Options& options, SocketEndpoint endpoint, std::shared_ptr<Impl> impl,
            std::vector<std::string> early)
        : options_(options),
          endpoint_(std::move(endpoint)),
          impl_(std::move(impl)),
          epoch_(impl_->epoch),
          ssl_(asio::ssl::context::tls_client),
          work_(asio::make_work_guard(ioc_)),
          attemptTimer_(ioc_),
          pingTimer_(ioc_),
          retryTimer_(ioc_),
          closeTimer_(ioc_),
          backoff_(options.reconnectionDelay, options.reconnectionDelayMax, options.randomizationFactor),
          buffer_(early.begin(), early.end()) {
        ssl_.set_default_verify_paths();
        if (!options_.extraCaFile.empty()) {
            error_code ec;
            ssl_.load_verify_file(options_.extraCaFile, ec);
            if (ec)
                Debug::LogError("Socket.IO: cannot load CA file " + options_.extraCaFile + ": " +
                                ec.message());
        }
        asio::post(ioc_, [this] { StartAttempt(); });
        thread_ = std::thread([this] { Run(); });
    }

    ~Network() override { Stop(); }

    // Main thread. Blocks until the network thread has finished; bounded by kCloseGrace.
    void Stop() {
        if (!thread_.joinable())
            return;
        asio::post(ioc_, [this] { BeginShutdown(); });
        thread_.join();
        link_.reset();
    }

    // Any thread.
    void PostFrame(std::string frame) {
        asio::post(ioc_, [this, f = std::move(frame)]() mutable { SendOrBuffer(std::move(f)); });
    }

private:
    static constexpr std::chrono::milliseconds kCloseGrace{300};

    void Run() {
        for (;;) {
            try {
                ioc_.run();
                return;
            } catch (const std::exception& e) {
                Debug::LogError(std::string("Socket.IO network thread: ") + e.what());
            }
        }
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

    std::string Target() const {
        // Read afresh on every attempt: the owner may have changed the parameters meanwhile.
        std::string t = endpoint_.path;
        t.append("?EIO=4&transport=websocket");
        if (!endpoint_.query.empty()) {
            t.append("&").append(endpoint_.query);
        }
        for (const auto& [k, v] : options_.query->Snapshot()) {
            t.append("&").append(PercentEncode(k)).append("=").append(PercentEncode(v));
        }
        return t;
    }

    void StartAttempt() {
        if (state_ == State::Closed)
            return;
        state_ = State::Connecting;
        ++gen_;
        link_ = WebSocketLink::Create(ioc_, ssl_, *this, gen_, endpoint_, Target());
        link_->Start();
        attemptTimer_.expires_after(options_.timeout);
        attemptTimer_.async_wait([this, gen = gen_](error_code ec) {
            if (!ec && gen == gen_ && state_ == State::Connecting)
                Lost("timeout");
        });
    }

    void ArmPingWatchdog() {
        pingTimer_.expires_after(std::chrono::milliseconds(handshake_.pingInterval + handshake_.pingTimeout));
        pingTimer_.async_wait([this, gen = gen_](error_code ec) {
            if (!ec && gen == gen_ && (state_ == State::Connecting || state_ == State::Connected))
                Lost("ping timeout");
        });
    }

    void SendOrBuffer(std::string frame) {
        if (state_ == State::Connected && link_) {
            link_->Send(std::move(frame));
        } else if (state_ != State::Closed) {
            buffer_.push_back(std::move(frame));
        }
    }

    void OnLinkText(std::uint64_t gen, std::string text) override {
        if (gen != gen_)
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
                link_->Send(EnginePacket{EnginePacketType::Message, connect.Encode()}.Encode());
                break;
            }
            case EnginePacketType::Ping:
                link_->Send(EnginePacket{EnginePacketType::Pong, packet->data}.Encode());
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
                attemptTimer_.cancel();
                state_ = State::Connected;
                while (!buffer_.empty()) {
                    link_->Send(std::move(buffer_.front()));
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
                // The server refused us (authentication, a middleware): retrying on a timer would
                // only be refused again, so stay down until the owner opens once more.
                json reason = p->data.is_string() ? json{{"message", p->data}} : p->data;
                Drop();
                state_ = State::Idle;
                FireOnMain("connect_error", json::array({reason}));
                break;
            }
            case SocketPacketType::Disconnect: {
                if (state_ != State::Connected)
                    return;
                auto link = link_;
                Drop(false);
                state_ = State::Idle;
                link->CloseGracefully([] {});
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
                        // The handler may keep the reply and answer later; a reply after Close()
                        // or after the client is gone goes nowhere.
                        auto once = std::make_shared<std::atomic<bool>>(false);
                        reply = [weak, id, epoch, once](json answer) {
                            auto target = weak.lock();
                            if (!target || target->epoch != epoch || once->exchange(true))
                                return;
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

    void OnLinkFailed(std::uint64_t gen, const std::string& reason) override {
        if (gen != gen_)
            return;
        Lost(reason);
    }

    // Forgets the current link: later reports from it are ignored.
    void Drop(bool abort = true) {
        ++gen_;
        attemptTimer_.cancel();
        pingTimer_.cancel();
        if (link_ && abort)
            link_->Abort();
        link_.reset();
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
        if (wasConnected) {
            Disconnected(reason);
        } else {
            FireOnMain("connect_error", json::array({json{{"message", reason}}}));
        }
        if (options_.reconnection)
            ScheduleRetry();
    }

    void ScheduleRetry() {
        if (options_.reconnectionAttempts >= 0 && backoff_.Attempts() >= options_.reconnectionAttempts) {
            FireOnMain("reconnect_failed", json::array());
            return;
        }
        state_ = State::Waiting;
        retryTimer_.expires_after(backoff_.Next());
        retryTimer_.async_wait([this](error_code ec) {
            if (ec || state_ != State::Waiting)
                return;
            FireOnMain("reconnect_attempt", json::array({backoff_.Attempts()}));
            StartAttempt();
        });
    }

    void BeginShutdown() {
        const bool wasConnected = state_ == State::Connected;
        state_ = State::Closed;
        retryTimer_.cancel();
        auto link = link_;
        Drop(false);
        auto finish = [this] {
            closeTimer_.cancel();
            work_.reset();
            ioc_.stop();
        };
        if (wasConnected && link) {
            // Tell the server we leave on purpose, so it does not wait out a ping timeout; but never
            // let a silent server hold up the caller for longer than the grace period.
            SocketPacket bye;
            bye.type = SocketPacketType::Disconnect;
            bye.nsp = options_.nsp;
            link->Send(EnginePacket{EnginePacketType::Message, bye.Encode()}.Encode());
            link->CloseGracefully(finish);
            closeTimer_.expires_after(kCloseGrace);
            closeTimer_.async_wait([link, finish](error_code ec) {
                if (ec)
                    return;
                link->Abort();
                finish();
            });
        } else {
            if (link)
                link->Abort();
            finish();
        }
    }

    // Declaration order is destruction order in reverse: the io_context must outlive every
    // timer and link that refers to it, and the TLS context every stream.
    Options options_;
    SocketEndpoint endpoint_;
    std::shared_ptr<Impl> impl_;
    std::uint64_t epoch_;
    asio::ssl::context ssl_;
    asio::io_context ioc_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    asio::steady_timer attemptTimer_;
    asio::steady_timer pingTimer_;
    asio::steady_timer retryTimer_;
    asio::steady_timer closeTimer_;
    std::shared_ptr<WebSocketLink> link_;
    Backoff backoff_;
    std::deque<std::string> buffer_;
    EngineHandshake handshake_;
    State state_ = State::Idle;
    std::uint64_t gen_ = 0;
    std::thread thread_;
};

void SocketIoClient::Impl::SendFrame(std::string frame) {
    if (net) {
        net->PostFrame(std::move(frame));
    } else {
        early.push_back(std::move(frame));
    }
}

// ---------------------------------------------------------------------------------------------
// Public API (main thread).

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
    std::string error;
    auto endpoint = SocketEndpoint::Parse(options_.url, &error);
    if (!endpoint) {
        Debug::LogError("Socket.IO: " + error);
        MainThread::Post([impl = impl_, epoch = impl_->epoch, error] {
            if (impl->epoch == epoch)
                impl->Fire("connect_error", json::array({json{{"message", error}}}));
        });
        return;
    }
    net_ = std::make_unique<Network>(options_, std::move(*endpoint), impl_, std::move(impl_->early));
    impl_->early.clear();
    impl_->net = net_.get();
}

void SocketIoClient::Close() {
    // First make every queued callback stale, so none can run after this returns.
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
        auto found =
            std::find_if(list.begin(), list.end(), [id](const Impl::Listener& l) { return l.id == id; });
        if (found != list.end()) {
            list.erase(found);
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
