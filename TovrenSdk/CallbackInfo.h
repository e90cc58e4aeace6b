#pragma once
// One binding that SocketConnection::Register made for an object: the callback it handed to the
// Socket.IO client, and what it is subscribed to (a named event, or one of the client's
// connection notifications), so that UnRegister can take exactly that subscription back.

#include <memory>
#include <optional>
#include <string>

#include "platform/net/SocketIoClient.h"

namespace Tovren {

// The Socket.IO client's connection notifications.
enum class SocketEventType {
    connect,
    disconnect,
    error,
};

struct CallbackInfo {
    using Handler = std::shared_ptr<const SocketIoClient::EventHandler>;

    CallbackInfo(std::string eventName, Handler callback);
    CallbackInfo(SocketEventType eventType, Handler callback);

    // Absent for notification bindings.
    std::optional<std::string> Event;
    SocketEventType EventType = SocketEventType::connect;
    Handler Callback;
    // The client's handle of the subscription of `Callback`.
    SocketIoClient::ListenerId listener = 0;

    // The name the client delivers this binding under ("connect_error" for an error).
    std::string ClientEventName() const;
};

}  // namespace Tovren
