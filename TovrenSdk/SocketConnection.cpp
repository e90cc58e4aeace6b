/*
 * Runs one Socket.IO client for a component and routes its events to handlers that objects
 * register by table. Start creates the client, attaches the connection callbacks and the
 * component's own table, and only then opens the connection. Incoming events pass through a
 * forwarder to a callback held in `callbacks`, keyed by the registered object's address; outgoing
 * records leave through Emit. Registering, unregistering, connecting and emitting do nothing until
 * Start has created the client.
 */
#include "TovrenSdk/SocketConnection.h"

namespace Tovren {

namespace {

// Copies entry by entry into a new object, because OnServerConnect writes into `headers`: with a
// shared object, one component's session id would show up in the other's requests.
std::shared_ptr<QueryParameters> CopyOf(const QueryParameters& parameters) {
    auto copy = std::make_shared<QueryParameters>();
    for (const auto& [key, value] : parameters.Snapshot()) copy->Set(key, value);
    return copy;
}

}  // namespace

// `other.headers` must not be null. Registrations, the client and the `connect` flag are left at
// their defaults, so the copy makes its own client in its own Start.
SocketConnection::SocketConnection(const SocketConnection& other)
    : Component(other),
      headers(CopyOf(*other.headers)),
      serverAddress(other.serverAddress),
      autoConnect(other.autoConnect),
      onEmit(other.onEmit) {}

std::shared_ptr<Component> SocketConnection::Clone() const {
    return std::shared_ptr<SocketConnection>(new SocketConnection(*this));
}

SocketConnection::~SocketConnection() {
    // Closing first guarantees that no callback of the client runs into a half-destroyed object.
    if (socketManager)
        socketManager->Close();
}

void SocketConnection::Awake() {
    // One connection for the whole run: a scene load must not drop it.
    DontDestroyOnLoad(gameObject());
}

void SocketConnection::Start() {
    InitConnection();
    if (autoConnect && !connect) {
        connect = true;
        socketManager->Open();
    }
}

void SocketConnection::OnApplicationQuit() {
    quitting = true;
}

// Acts only once OnApplicationQuit has set `quitting`; on any other destruction the close is left
// to the destructor.
void SocketConnection::OnDestroy() {
    if (quitting && socketManager)
        socketManager->Close();
}

void SocketConnection::InitConnection() {
    SocketIoClient::Options options;
    options.url = serverAddress;
    // The client gets the same object, not a copy, so the session id that OnServerConnect stores
    // later reaches it. Assigning a new object to `headers` after this point would not.
    options.query = headers;
    socketManager = std::make_unique<SocketIoClient>(options);

    baseListeners_.push_back(
        socketManager->On("connect", [this](const nlohmann::json& a) { OnServerConnect(a); }));
    baseListeners_.push_back(
        socketManager->On("disconnect", [this](const nlohmann::json& a) { OnServerDisconnect(a); }));
    baseListeners_.push_back(
        socketManager->On("connect_error", [this](const nlohmann::json& a) { OnError(a); }));
    baseListeners_.push_back(
        socketManager->On("reconnect", [this](const nlohmann::json& a) { OnReconnect(a); }));

    // Must follow the creation of `socketManager`, since Register returns early without it. `this`
    // is a SocketConnection pointer here, so the table comes from the virtual OwnHandlers and a
    // derived class's bindings are picked up.
    Register(this);
}

void SocketConnection::OnServerConnect(const nlohmann::json&) {
    // This connection's id goes out with the next (re)connect, so the server knows who is back.
    headers->Remove(SessionParameter);
    headers->Set(SessionParameter, socketManager->Id());
    isConnected = true;
}

void SocketConnection::OnError(const nlohmann::json&) {}

void SocketConnection::OnServerDisconnect(const nlohmann::json&) {
    isConnected = false;
}

// Restores only the flag; the session parameter is changed in OnServerConnect alone.
void SocketConnection::OnReconnect(const nlohmann::json&) {
    isConnected = true;
}

// A call before Start is not remembered: it returns with `connect` still false, so Start then
// opens only if `autoConnect` is set.
void SocketConnection::Connect() {
    if (connect || !socketManager)
        return;
    connect = true;
    socketManager->Open();
}

// Leaves `connect` as it is, so after Connect and Disconnect a second Connect returns at once.
// `isConnected` changes when the "disconnect" event arrives.
void SocketConnection::Disconnect() {
    if (socketManager)
        socketManager->Close();
}

// The bindings refer to `obj` without owning it, so it must be unregistered before it dies while
// this connection lives on. A table with one event binding and one notification binding yields
// four records: one for the event and three for the connection kinds.
void SocketConnection::RegisterTable(const void* obj, HandlerTable table) {
    if (!obj || !socketManager || callbacks.count(obj))
        return;
    // An object with no bindings is still remembered, so registering it twice stays a no-op.
    callbacks[obj];
    for (auto& binding : table) {
        if (binding.event) {
            // A handler that cannot take a record is logged; the other handlers still hear it.
            auto callback = std::make_shared<const SocketIoClient::EventHandler>(
                [call = std::move(binding.call), method = binding.method,
                 event = *binding.event](const nlohmann::json& args) {
                    try {
                        call(args);
                    } catch (const std::exception& e) {
                        Debug::LogError("SocketConnection: " + method + " could not take \"" + event +
                                        "\": " + e.what());
                    }
                });
            AddCallback(obj, *binding.event, std::move(callback));
        } else if (binding.notify) {
            const std::pair<SocketEventType, ConnectionEvents> kinds[] = {
                {SocketEventType::connect, ConnectionEvents::Connected},
                {SocketEventType::disconnect, ConnectionEvents::Disconnected},
                {SocketEventType::error, ConnectionEvents::Error},
            };
            for (auto [type, value] : kinds) {
                // `notify` is copied rather than moved, as the same binding serves all three
                // kinds.
                auto callback = std::make_shared<const SocketIoClient::EventHandler>(
                    [notify = binding.notify, method = binding.method, value = value](const nlohmann::json&) {
                        try {
                            notify(value);
                        } catch (const std::exception& e) {
                            Debug::LogError("SocketConnection: " + method + " failed on " + ToString(value) +
                                            ": " + e.what());
                        }
                    });
                AddCallback(obj, type, std::move(callback));
            }
        }
    }
}

void SocketConnection::AddCallback(const void* obj, const std::string& eventName,
                                   CallbackInfo::Handler callback) {
    auto& list = callbacks[obj];
    list.emplace_back(eventName, std::move(callback));
    // Subscribing comes after storing because it writes the listener id into the stored record,
    // which UnRegister later reads.
    Subscribe(list.back());
}

void SocketConnection::AddCallback(const void* obj, SocketEventType eventType,
                                   CallbackInfo::Handler callback) {
    auto& list = callbacks[obj];
    list.emplace_back(eventType, std::move(callback));
    Subscribe(list.back());
}

// The forwarder captures the callback's shared pointer and not `info`, whose address may change
// when the list grows.
void SocketConnection::Subscribe(CallbackInfo& info) {
    // The client gets a forwarder to the very callback the record holds.
    info.listener =
        socketManager->On(info.ClientEventName(),
                          [callback = info.Callback](const nlohmann::json& args) { (*callback)(args); });
}

void SocketConnection::UnRegister(const void* obj) {
    if (!obj || !socketManager)
        return;
    auto it = callbacks.find(obj);
    if (it == callbacks.end())
        return;
    // The listener ids are kept only in these records, so the client must drop them before the
    // erase. Once the entry is gone, the same object can be registered again.
    for (const auto& info : it->second) socketManager->Off(info.listener);
    callbacks.erase(it);
}

void SocketConnection::Emit(const std::string& eventName, const nlohmann::ordered_json& payload) {
    if (!socketManager)
        return;
    // The observer runs before the send and whether or not `isConnected` is set, so seeing an
    // event here does not mean that it reached the server.
    if (onEmit)
        onEmit(eventName, payload);
    // Sent as text so that the record's members go out in their declared order.
    socketManager->EmitText(eventName, encoder_.Encode({payload}));
}

}  // namespace Tovren
