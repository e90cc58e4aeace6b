/*
 * Drives one Socket.IO connection from URL to close, and passes its events to listeners on the
 * main thread. An attempt runs from StartAttempt through the server's open packet and our
 * namespace connect to OnConnected, which flushes the frames buffered so far. Failures meet in
 * Lost, which reports them and may arm a timer that leads back to StartAttempt. Two counters guard
 * against late work: gen_ for links and their timers, the epoch for closures posted to Impl. Close
 * is final, since the Closed state turns later sends, losses and attempts into no-ops.
 */
#include "platform/net/SocketIoSession.h"

#include <atomic>
#include <cctype>

#include "platform/Debug.h"
#include "platform/MainThread.h"
#include "platform/Url.h"

using json = nlohmann::json;

// With a rest of "/rt?x=1" the path becomes "/rt/" and the query "x=1". An empty path or a bare
// "/" keeps the default path.
std::optional<SocketEndpoint> SocketEndpoint::Parse(const std::string& url, std::string* error) {
    auto parsed = Url::Parse(url, error);
    if (!parsed)
        return std::nullopt;
    SocketEndpoint e;
    e.tls = parsed->tls();
    e.host = std::move(parsed->host);
    e.port = std::move(parsed->port);
    const std::string defaultPort = e.tls ? "443" : "80";
    // This view points into `parsed`, so whatever is kept from it is copied into a string before
    // returning.
    std::string_view rest = parsed->rest;
    const auto q = rest.find('?');
    std::string_view path = rest.substr(0, q);
    if (q != std::string_view::npos)
        e.query = std::string(rest.substr(q + 1));
    // The server matches its endpoint with the slash: "/socket.io" alone would not be found.
    if (!path.empty() && path != "/") {
        e.path = std::string(path);
        if (e.path.back() != '/')
            e.path += '/';
    }
    // A colon in the host marks an IPv6 literal, which needs brackets to keep its colons apart
    // from the port's: "::1" on port 8080 gives "[::1]:8080".
    const bool v6 = e.host.find(':') != std::string::npos;
    e.hostHeader = v6 ? "[" + e.host + "]" : e.host;
    if (e.port != defaultPort)
        e.hostHeader += ":" + e.port;
    return e;
}

// Works byte by byte, so a UTF-8 character becomes several escapes: "é" turns into "%C3%A9", and a
// space into "%20". The bytes are read as unsigned because std::isalnum and the table index below
// must not see negative values.
std::string PercentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Two type digits end up side by side: an event "chat" with argument 1 goes out as `42["chat",1]`,
// 4 for the message and 2 for the event.
std::string MessageFrame(const SocketPacket& packet) {
    return EnginePacket{EnginePacketType::Message, packet.Encode()}.Encode();
}

// ---------------------------------------------------------------------------------------------
// Main-thread side

void SocketIoClient::Impl::SendFrame(std::string frame) {
    if (net) {
        net->PostFrame(std::move(frame));
    } else {
        early.push_back(std::move(frame));
    }
}

void SocketIoClient::Impl::Fire(const std::string& event, const json& args, const Reply& reply) {
    auto it = listeners.find(event);
    if (it == listeners.end())
        return;
    // A handler may add or remove listeners, close the client or destroy it: work on a copy
    // and stop as soon as the epoch moves.
    std::vector<std::shared_ptr<EventReplyHandler>> handlers;
    // The shared pointers keep each handler alive for this round, so one that is removed by an
    // earlier handler still runs this time.
    for (const auto& l : it->second) handlers.push_back(l.handler);
    const auto at = epoch;
    const std::string what = "Socket.IO handler for \"" + event + "\" failed";
    for (const auto& h : handlers) {
        Debug::RunLogged(what, [&] { (*h)(args, reply); });
        if (epoch != at)
            return;
    }
}

// An unknown id is ignored, and so is a repeated answer, because the first one removes the entry.
void SocketIoClient::Impl::Acked(std::uint64_t ackId, const json& args) {
    auto it = acks.find(ackId);
    if (it == acks.end())
        return;
    // Out of the table before the call: the callback may emit again, or close the client.
    auto callback = std::move(it->second);
    acks.erase(it);
    Debug::RunLogged("Socket.IO ack callback failed", [&] { callback(args); });
}

// ---------------------------------------------------------------------------------------------
// The session

SocketIoSession::SocketIoSession(const SocketIoClient::Options& options, SocketEndpoint endpoint,
                                 std::shared_ptr<SocketIoClient::Impl> impl, std::vector<std::string> early,
                                 SocketIoTransport& transport)
    : options_(options),
      endpoint_(std::move(endpoint)),
      impl_(std::move(impl)),
      epoch_(impl_->epoch),
      transport_(transport),
      backoff_(options.reconnectionDelay, options.reconnectionDelayMax, options.randomizationFactor),
      buffer_(std::make_move_iterator(early.begin()), std::make_move_iterator(early.end())) {}

// The epoch is compared when the closure runs, not when it is posted. `fn` must own all it needs
// and never capture the session, which may be gone by then; the captured shared pointer keeps Impl
// alive.
template <class F>
void SocketIoSession::ToMain(F&& fn) {
    MainThread::Post([impl = impl_, epoch = epoch_, f = std::forward<F>(fn)]() mutable {
        if (impl->epoch == epoch)
            f(*impl);
    });
}

void SocketIoSession::FireOnMain(std::string event, json args) {
    ToMain([e = std::move(event), a = std::move(args)](SocketIoClient::Impl& impl) { impl.Fire(e, a); });
}

SocketPacket SocketIoSession::Packet(SocketPacketType type) const {
    SocketPacket p;
    p.type = type;
    p.nsp = options_.nsp;
    return p;
}

std::string SocketIoSession::Target() const {
    // Read afresh on every attempt: the owner may have changed the parameters meanwhile.
    std::string t = endpoint_.path;
    t.append("?EIO=4&transport=websocket");
    if (!endpoint_.query.empty())
        t.append("&").append(endpoint_.query);
    // These are raw values and get encoded, while the URL's own query above is appended as it was
    // written. A parameter token = "a b" adds "&token=a%20b".
    for (const auto& [k, v] : options_.query->Snapshot())
        t.append("&").append(PercentEncode(k)).append("=").append(PercentEncode(v));
    return t;
}

void SocketIoSession::Start() {
    StartAttempt();
}

void SocketIoSession::StartAttempt() {
    if (state_ == State::Closed)
        return;
    state_ = State::Connecting;
    // Raised before the link opens, so that the link and the timer below both carry the new number
    // and leftovers of the previous attempt no longer match.
    ++gen_;
    transport_.OpenLink(gen_, Target());
    // One deadline covers the whole attempt, from opening the link to the server's namespace
    // reply; OnConnected disarms it.
    transport_.Arm(Timer::Attempt, options_.timeout, [this, gen = gen_] {
        if (gen == gen_ && state_ == State::Connecting)
            Lost("timeout");
    });
}

// With the default handshake the limit is 25000 + 20000 = 45000 ms. Each ping arms the timer
// again, which replaces the earlier deadline.
void SocketIoSession::ArmPingWatchdog() {
    // The server pings every interval and gives up on us after the timeout; past both without
    // a ping, the connection is dead even if the socket looks open (a hung or unplugged host).
    const auto silence = std::chrono::milliseconds(handshake_.pingInterval + handshake_.pingTimeout);
    transport_.Arm(Timer::Ping, silence, [this, gen = gen_] {
        if (gen == gen_ && (state_ == State::Connecting || state_ == State::Connected))
            Lost("ping timeout");
    });
}

// Frames wait in the buffer through failed attempts and retries, and leave in order on the next
// connect. After Close they are dropped.
void SocketIoSession::Send(std::string frame) {
    if (state_ == State::Connected) {
        transport_.Send(std::move(frame));
    } else if (state_ != State::Closed) {
        buffer_.push_back(std::move(frame));
    }
}

void SocketIoSession::OnLinkText(std::uint64_t gen, const std::string& text) {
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
            // Stored first, because the watchdog reads its intervals from here.
            handshake_ = *h;
            ArmPingWatchdog();
            // An open link is not yet a connection: the state stays Connecting until the server
            // answers this namespace connect.
            SocketPacket connect = Packet(SocketPacketType::Connect);
            if (options_.auth.is_object())
                connect.data = options_.auth;
            // Goes straight to the transport: our own Send would put it in the buffer, which is
            // only flushed after the reply to this very packet.
            transport_.Send(MessageFrame(connect));
            break;
        }
        case EnginePacketType::Ping:
            // The pong returns the ping's payload, and also bypasses the buffer since pings can
            // arrive before the namespace is joined.
            transport_.Send(EnginePacket{EnginePacketType::Pong, packet->data}.Encode());
            ArmPingWatchdog();
            break;
        case EnginePacketType::Close:
            Lost("transport close");
            break;
        case EnginePacketType::Message: {
            std::string error;
            auto p = SocketPacket::Decode(packet->data, &error);
            if (!p) {
                Debug::LogWarning("Socket.IO: " + error);
                return;
            }
            // The session joins a single namespace, so packets for another one are dropped.
            if (p->nsp == options_.nsp)
                OnPacket(std::move(*p));
            break;
        }
        default:
            break;
    }
}

void SocketIoSession::OnPacket(SocketPacket p) {
    switch (p.type) {
        case SocketPacketType::Connect:
            if (state_ == State::Connecting)
                OnConnected(p);
            break;
        // Handlers get an object even if the server sent a bare string: "nope" becomes
        // {"message":"nope"}.
        case SocketPacketType::ConnectError: {
            if (state_ != State::Connecting)
                return;
            // The server refused us (authentication, a middleware): retrying on a timer would
            // only be refused again, so stay down until the owner opens once more.
            json reason = p.data.is_string() ? json{{"message", p.data}} : p.data;
            // Drop raises gen_, so the closing link cannot report a failure that would reach Lost
            // and start a retry.
            Drop();
            state_ = State::Idle;
            FireOnMain("connect_error", json::array({reason}));
            break;
        }
        case SocketPacketType::Disconnect:
            if (state_ != State::Connected)
                return;
            // Kicked on purpose: not retried, and the socket is closed cleanly on our side.
            Drop(true);
            state_ = State::Idle;
            Disconnected("io server disconnect");
            break;
        case SocketPacketType::Event:
            if (state_ == State::Connected)
                OnEvent(std::move(p));
            break;
        case SocketPacketType::Ack:
            ToMain(
                [id = *p.id, args = std::move(p.data)](SocketIoClient::Impl& impl) { impl.Acked(id, args); });
            break;
        default:
            break;
    }
}

void SocketIoSession::OnConnected(const SocketPacket& p) {
    // value() throws on anything but an object, so a reply without payload must be caught first
    // and gives an empty id.
    std::string sid = p.HasData() ? p.data.value("sid", "") : "";
    transport_.Disarm(Timer::Attempt);
    state_ = State::Connected;
    while (!buffer_.empty()) {
        transport_.Send(std::move(buffer_.front()));
        buffer_.pop_front();
    }
    // Read before the reset, as the "reconnect" event reports this number. At 0 only "connect"
    // fires.
    const int attempts = backoff_.Attempts();
    backoff_.Reset();
    ToMain([sid = std::move(sid), attempts](SocketIoClient::Impl& impl) {
        // Both fields are set before any handler runs, so handlers already see the client as
        // connected.
        impl.connected = true;
        impl.id = sid;
        const auto at = impl.epoch;
        if (attempts > 0)
            impl.Fire("reconnect", json::array({attempts}));
        // A "reconnect" handler may have closed the client.
        if (impl.epoch == at)
            impl.Fire("connect", json::array());
    });
}

// Decode has made sure of a non-empty array that starts with the name. `["chat",1]` gives the name
// "chat" and the arguments [1].
void SocketIoSession::OnEvent(SocketPacket p) {
    std::string name = p.data[0].get<std::string>();
    p.data.erase(0);
    // The reply holds Impl weakly, so a handler that keeps it for long does not keep the client's
    // state alive.
    ToMain([name = std::move(name), args = std::move(p.data), id = p.id,
            weak = std::weak_ptr<SocketIoClient::Impl>(impl_), epoch = epoch_](SocketIoClient::Impl& impl) {
        SocketIoClient::Reply reply;
        // Without an ack id the reply stays an empty function, which a handler must test before
        // calling.
        if (id) {
            // The handler may keep the reply and answer later; a reply after Close() or after
            // the client is gone goes nowhere, and a second one is not sent.
            auto once = std::make_shared<std::atomic<bool>>(false);
            // Copies of the reply share one flag. It is tested last, so it is only set when the
            // answer will really be sent.
            reply = [weak, id, epoch, once](json answer) {
                auto target = weak.lock();
                if (!target || target->epoch != epoch || once->exchange(true))
                    return;
                SocketPacket ack;
                ack.type = SocketPacketType::Ack;
                ack.nsp = target->nsp;
                ack.id = *id;
                // An array is taken as the whole argument list, anything else as its single
                // argument: 5 is sent as [5], while [1,2] arrives as two arguments.
                ack.data = answer.is_array() ? std::move(answer) : json::array({std::move(answer)});
                target->SendFrame(MessageFrame(ack));
            };
        }
        impl.Fire(name, args, reply);
    });
}

void SocketIoSession::OnLinkFailed(std::uint64_t gen, const std::string& reason) {
    if (gen == gen_)
        Lost(reason);
}

// gen_ moves first, so anything the old link reports from here on is ignored. The state and the
// retry timer are left to the caller.
void SocketIoSession::Drop(bool graceful) {
    ++gen_;
    transport_.Disarm(Timer::Attempt);
    transport_.Disarm(Timer::Ping);
    transport_.CloseLink(graceful);
}

void SocketIoSession::Disconnected(std::string reason) {
    ToMain([r = std::move(reason)](SocketIoClient::Impl& impl) {
        impl.connected = false;
        impl.id.clear();
        impl.Fire("disconnect", json::array({r}));
    });
}

void SocketIoSession::Lost(const std::string& reason) {
    if (state_ == State::Closed)
        return;
    // Must be read before the state changes: it decides between "disconnect" for a connection that
    // was up and "connect_error" for an attempt that never got there.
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

void SocketIoSession::ScheduleRetry() {
    // A negative limit means retrying without end; a limit of 0 reports "reconnect_failed" on the
    // first loss. The state then stays Idle.
    if (options_.reconnectionAttempts >= 0 && backoff_.Attempts() >= options_.reconnectionAttempts) {
        FireOnMain("reconnect_failed", json::array());
        return;
    }
    state_ = State::Waiting;
    transport_.Arm(Timer::Retry, backoff_.Next(), [this] {
        // Close may have come while the timer was already firing.
        if (state_ != State::Waiting)
            return;
        FireOnMain("reconnect_attempt", json::array({backoff_.Attempts()}));
        StartAttempt();
    });
}

void SocketIoSession::Close() {
    const bool wasConnected = state_ == State::Connected;
    // Set before anything else, so that a timer or report arriving late finds the session closed
    // and starts nothing.
    state_ = State::Closed;
    transport_.Disarm(Timer::Retry);
    // Tell the server we leave on purpose, so it does not wait out a ping timeout.
    if (wasConnected)
        transport_.Send(MessageFrame(Packet(SocketPacketType::Disconnect)));
    // The graceful close lets the disconnect packet just queued go out before the link ends. No
    // "disconnect" event is posted on this path.
    Drop(wasConnected);
}
