#pragma once
// Shared by the protocol tests: a connection component made without opening it, the events it
// emits, and delivering a server event to whatever is bound to it (through the very callbacks
// the client would call).

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/SocketConnection.h"

namespace prototest {

struct Emitted {
    std::string event;
    std::string data;  // compact JSON, members in the order sent
};

inline void Record(Tovren::SocketConnection& c, std::vector<Emitted>& out) {
    c.onEmit = [&out](const std::string& event, const nlohmann::ordered_json& data) {
        out.push_back({event, data.dump()});
    };
}

// Calls every binding of `event` with the argument list `args`; returns how many there were.
inline int Deliver(Tovren::SocketConnection& c, const std::string& event, const nlohmann::json& args) {
    std::vector<Tovren::CallbackInfo::Handler> handlers;
    for (const auto& [obj, infos] : c.callbacks)
        for (const auto& info : infos)
            if (info.Event && *info.Event == event)
                handlers.push_back(info.Callback);
    for (const auto& h : handlers) (*h)(args);
    return static_cast<int>(handlers.size());
}

inline int DeliverNotification(Tovren::SocketConnection& c, Tovren::SocketEventType type) {
    std::vector<Tovren::CallbackInfo::Handler> handlers;
    for (const auto& [obj, infos] : c.callbacks)
        for (const auto& info : infos)
            if (!info.Event && info.EventType == type)
                handlers.push_back(info.Callback);
    for (const auto& h : handlers) (*h)(nlohmann::json::array());
    return static_cast<int>(handlers.size());
}

}  // namespace prototest
