#pragma once
// What a handler taking one ConnectionEvents hears about the server connection.

#include <cstdint>

namespace Tovren {

enum class ConnectionEvents : int32_t {
    Connected = 0,
    Disconnected = 1,
    Error = 2,
};

const char* ToString(ConnectionEvents value);

}  // namespace Tovren
