/*
 * Pairs a client callback with what it is bound to, and gives the event name for that binding.
 */
#include "TovrenSdk/CallbackInfo.h"

namespace Tovren {

CallbackInfo::CallbackInfo(std::string eventName, Handler cb)
    : Event(std::move(eventName)), Callback(std::move(cb)) {}

CallbackInfo::CallbackInfo(SocketEventType eventType, Handler cb)
    : EventType(eventType), Callback(std::move(cb)) {}

std::string CallbackInfo::ClientEventName() const {
    // Event decides alone when present: EventType then merely holds its default, connect, and says
    // nothing about the binding.
    if (Event)
        return *Event;
    switch (EventType) {
        case SocketEventType::connect:
            return "connect";
        case SocketEventType::disconnect:
            return "disconnect";
        case SocketEventType::error:
            return "connect_error";
    }
    return "connect_error";
}

}  // namespace Tovren
