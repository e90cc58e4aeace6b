#pragma once
// A scene component that owns one Socket.IO connection to the game server, and on top of it:
//
//  * handlers bound by table: Register(obj) binds the handlers that obj's class publishes in
//    its handler table (a free function `HandlerTable EventHandlers(Class&)` found next to the
//    class, so it can only name public methods). The table applies the binding rules:
//      - a method listed with an explicit EventIO is bound to that event, whatever its
//        parameters (each event argument is read into the parameter at the same position);
//      - otherwise a method taking one record class that carries EventIO is bound to the
//        record's event;
//      - otherwise a method taking one ConnectionEvents hears connect, disconnect and error;
//      - a method that returns a value, or that fits none of these, is skipped.
//    For example:
//
//        HandlerTable EventHandlers(Scoreboard& s) {
//            return Handlers(Bind(s, "ReceiveUserInfo", &Scoreboard::ReceiveUserInfo),
//                            Bind(s, "OnConnection", &Scoreboard::OnConnection));
//        }
//        connection->Register(&scoreboard);  ...  connection->UnRegister(&scoreboard);
//
//  * sending by type: Send(record) emits the record under its class's EventIO name;
//  * the connected flag, and the id of the last connection sent back as the "session" query
//    parameter of every later connection request.
//
// Everything runs on the main thread: the client delivers its callbacks there.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/CallbackInfo.h"
#include "TovrenSdk/ConnectionEvents.h"
#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/JsonEncoder.h"
#include "TovrenSdk/message/RecordJson.h"
#include "platform/Debug.h"
#include "platform/Object.h"
#include "platform/net/SocketIoClient.h"

namespace Tovren {

// One entry of a handler table, with the class's method already applied to its object.
struct HandlerBinding {
    std::string method;
    // Named-event binding: the event, and the call with the event's argument list.
    std::optional<std::string> event;
    std::function<void(const nlohmann::json& args)> call;
    // Notification binding.
    std::function<void(ConnectionEvents)> notify;
};
using HandlerTable = std::vector<HandlerBinding>;

namespace detail {

template <class P>
using Param = std::remove_cvref_t<P>;
template <class... P>
using FirstParam = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<P...>>>;

template <class Obj, class Method, class... P, std::size_t... I>
void CallWithArgs(Obj& obj, Method method, const nlohmann::json& args, std::index_sequence<I...>) {
    if (!args.is_array() || args.size() < sizeof...(P))
        throw std::invalid_argument("expects " + std::to_string(sizeof...(P)) + " argument(s), got " +
                                    (args.is_array() ? std::to_string(args.size()) : args.dump()));
    std::tuple<Param<P>...> values{};
    auto read = [&](auto& value, const nlohmann::json& arg, std::size_t position) {
        try {
            com::tovren::sdk::message::record::Read(arg, value);
        } catch (const std::exception& e) {
            throw std::invalid_argument("argument " + std::to_string(position + 1) + ": " + e.what());
        }
    };
    (read(std::get<I>(values), args[I], I), ...);
    (obj.*method)(std::get<I>(values)...);
}

}  // namespace detail

// A method bound to the event its one record parameter names, or to the connection
// notifications when it takes one ConnectionEvents; nothing for any other method.
template <class Obj, class C, class R, class... P>
requires std::is_base_of_v<C, Obj> HandlerTable Bind(Obj& obj, const char* methodName, R (C::*method)(P...)) {
    if constexpr (!std::is_void_v<R> || sizeof...(P) != 1) {
        return {};
    } else {
        using Arg = detail::FirstParam<P...>;
        if constexpr (HasEventIO<Arg>) {
            HandlerBinding b;
            b.method = methodName;
            b.event = Arg::eventIO.Name;
            b.call = [&obj, method](const nlohmann::json& args) {
                detail::CallWithArgs<Obj, decltype(method), P...>(obj, method, args,
                                                                  std::index_sequence_for<P...>{});
            };
            return {std::move(b)};
        } else if constexpr (std::is_same_v<Arg, ConnectionEvents>) {
            HandlerBinding b;
            b.method = methodName;
            b.notify = [&obj, method](ConnectionEvents e) { (obj.*method)(e); };
            return {std::move(b)};
        } else {
            return {};
        }
    }
}

// A method that carries its own EventIO: bound to that event (unless it returns a value).
template <class Obj, class C, class R, class... P>
requires std::is_base_of_v<C, Obj> HandlerTable Bind(Obj& obj, const char* methodName, EventIO eventIO,
                                                     R (C::*method)(P...)) {
    if constexpr (!std::is_void_v<R>) {
        return {};
    } else {
        HandlerBinding b;
        b.method = methodName;
        b.event = eventIO.Name;
        b.call = [&obj, method](const nlohmann::json& args) {
            detail::CallWithArgs<Obj, decltype(method), P...>(obj, method, args,
                                                              std::index_sequence_for<P...>{});
        };
        return {std::move(b)};
    }
}

// The bindings of several Bind calls, in order.
template <class... Tables>
HandlerTable Handlers(Tables&&... tables) {
    HandlerTable all;
    (all.insert(all.end(), std::make_move_iterator(tables.begin()), std::make_move_iterator(tables.end())),
     ...);
    return all;
}

class SocketConnection : public Component {
public:
    static constexpr const char* DefaultServerAddress = "ws://127.0.0.1:8888/socket.io/";
    static constexpr const char* SessionParameter = "session";

    SocketConnection() = default;
    ~SocketConnection() override;

    // Created at start.
    std::unique_ptr<SocketIoClient> socketManager;
    // Extra query parameters of every connection request; the client reads them afresh each time.
    std::shared_ptr<QueryParameters> headers = std::make_shared<QueryParameters>();
    std::string serverAddress = DefaultServerAddress;
    bool autoConnect = true;
    // An open has been requested (never cleared: the connection is opened at most once).
    bool connect = false;
    std::map<const void*, std::vector<CallbackInfo>> callbacks;
    bool quitting = false;
    bool isConnected = false;

    // Sees every event this connection emits, as its name and its record (tools and tests).
    std::function<void(const std::string& event, const nlohmann::ordered_json& data)> onEmit;

    void OnApplicationQuit() override;
    void OnDestroy() override;
    void Awake() override;
    void Start() override;
    virtual void OnServerConnect(const nlohmann::json& args);
    virtual void OnError(const nlohmann::json& args);
    virtual void OnServerDisconnect(const nlohmann::json& args);
    virtual void OnReconnect(const nlohmann::json& args);

    void Connect();
    void Disconnect();

    template <class T>
    void Register(T* obj) {
        if (!obj || !socketManager)
            return;
        RegisterTable(obj, EventHandlers(*obj));
    }
    void UnRegister(const void* obj);

    // Emits the record under its class's event name; a class without one is logged
    // ("Emit unknown event: <full class name>") and not sent.
    template <class T>
    void Send(const T& obj) {
        if (!socketManager)
            return;
        if constexpr (HasEventIO<T>)
            Emit(T::eventIO.Name, nlohmann::ordered_json(obj));
        else
            Debug::Log("Emit unknown event: " + FullClassNameOf<T>());
    }
    template <class T>
    void Send(const T* obj) {
        if (obj)
            Send(*obj);
    }
    template <class T>
    void Send(const std::string& eventName, const T& obj) {
        if (!socketManager)
            return;
        Emit(eventName, nlohmann::ordered_json(obj));
    }

    SocketIoClient* SocketManager() const { return socketManager.get(); }

    // The bindings of this component's own class (none here; derived classes publish theirs).
    virtual HandlerTable OwnHandlers() { return {}; }

    std::shared_ptr<Component> Clone() const override;
    const char* TypeName() const override { return "SocketConnection"; }

protected:
    // A copy carries the settings (address, auto-connect, query parameters), not the connection.
    SocketConnection(const SocketConnection& other);

    bool IsConnected() const { return isConnected; }
    void InitConnection();
    // The one way out: every emit passes here.
    void Emit(const std::string& eventName, const nlohmann::ordered_json& payload);

private:
    void RegisterTable(const void* obj, HandlerTable table);
    void AddCallback(const void* obj, const std::string& eventName, CallbackInfo::Handler callback);
    void AddCallback(const void* obj, SocketEventType eventType, CallbackInfo::Handler callback);
    void Subscribe(CallbackInfo& info);

    JsonEncoder encoder_;
    std::vector<SocketIoClient::ListenerId> baseListeners_;
};

inline HandlerTable EventHandlers(SocketConnection& connection) {
    return connection.OwnHandlers();
}

}  // namespace Tovren
