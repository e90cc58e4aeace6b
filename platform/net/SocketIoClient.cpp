// The client's public face, the same in every build; what runs below it is the session
// (SocketIoSession.cpp) on the build's own transport (AsioNetwork.cpp, platform/web).

#include "platform/net/SocketIoClient.h"

#include <algorithm>

#include "platform/Debug.h"
#include "platform/MainThread.h"
#include "platform/net/SocketIoSession.h"

using json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// QueryParameters

void QueryParameters::Set(const std::string& key, const std::string& value) {
    // Readers may be on the network thread, so the lock covers every access to the map. Setting an
    // existing key replaces its value.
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
    // Returns a copy, so the caller can walk it without the lock and later changes do not touch
    // it.
    return values_;
}

// ---------------------------------------------------------------------------------------------
// Public API (main thread).

SocketIoClient::SocketIoClient(Options options)
    : options_(std::move(options)), impl_(std::make_shared<Impl>()) {
    // A caller may have passed a null pointer, and Query() dereferences this without a check.
    if (!options_.query)
        options_.query = std::make_shared<QueryParameters>();
    // "admin" becomes "/admin" and an empty name becomes "/", the default namespace.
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
        // Posted, not fired here, so handlers run from the main thread's dispatch as for other
        // events. The captured epoch drops the report if Close() comes first, and the captured
        // `impl` keeps the state alive even if the client is gone.
        MainThread::Post([impl = impl_, epoch = impl_->epoch, error] {
            if (impl->epoch == epoch)
                impl->Fire("connect_error", json::array({json{{"message", error}}}));
        });
        return;
    }
    net_ = Network::Start(options_, std::move(*endpoint), impl_, std::move(impl_->early));
    // A moved-from vector has no guaranteed content; clearing it keeps these strings from being
    // handed over again by a later Open().
    impl_->early.clear();
    impl_->net = net_.get();
}

void SocketIoClient::Close() {
    // First make every queued callback stale, so none can run after this returns.
    ++impl_->epoch;
    // This raw pointer does not own the network, so it is cleared before net_ is destroyed below.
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
    // Wrapped in the replying form so that the listener lists hold a single handler type; the
    // reply is ignored.
    return On(event,
              EventReplyHandler([h = std::move(handler)](const json& args, const Reply&) { h(args); }));
}

SocketIoClient::ListenerId SocketIoClient::On(const std::string& event, EventReplyHandler handler) {
    // Ids come from one counter for all events, which is why Off() needs no event name.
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
            // Erasing the map entry invalidates both `it` and `list`, so the loop must not go on;
            // returning is also right because an id occurs once.
            if (list.empty())
                impl_->listeners.erase(it);
            return;
        }
    }
}

void SocketIoClient::OffAll(const std::string& event) {
    impl_->listeners.erase(event);
}

namespace {

// Registers `ack` (when there is one) under the next ack id, which goes out with the packet.
std::optional<std::uint64_t> TakeAckId(SocketIoClient::Impl& impl, SocketIoClient::AckCallback ack) {
    if (!ack)
        return std::nullopt;
    const auto id = impl.nextAck++;
    // Stored before the caller builds and sends the frame, so the callback is in place before an
    // answer can come. Without a callback no id is used up and the packet asks for no answer.
    impl.acks.emplace(id, std::move(ack));
    return id;
}

}  // namespace

void SocketIoClient::Emit(const std::string& event, json args, AckCallback ack) {
    const auto id = TakeAckId(*impl_, std::move(ack));
    impl_->SendFrame(MessageFrame(SocketPacket::Event(event, args, id, options_.nsp)));
}

void SocketIoClient::EmitText(const std::string& event, std::string_view argsText, AckCallback ack) {
    const auto id = TakeAckId(*impl_, std::move(ack));
    impl_->SendFrame(MessageFrame(SocketPacket::EventText(event, argsText, id, options_.nsp)));
}

bool SocketIoClient::Connected() const {
    return impl_->connected;
}

const std::string& SocketIoClient::Id() const {
    return impl_->id;
}
