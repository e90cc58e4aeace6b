#pragma once
// The Socket.IO event name of a message record class, or of one handler method.
//
// A record class carries it as a static member:
//
//     struct SCUserInfo {
//         static constexpr Tovren::EventIO eventIO{"user_info"};
//         ...
//     };
//
// SocketConnection sends such a record under that name and binds a handler that takes one such
// record to that event. A handler method carries it by being listed in its class's handler table
// with an explicit EventIO (see SocketConnection.h).

#include <string>
#include <type_traits>

namespace Tovren {

struct EventIO {
    const char* Name;
};

// Whether a class carries EventIO, and its name.
template <class T>
concept HasEventIO = requires {
    { T::eventIO } -> std::convertible_to<const EventIO&>;
};

template <class T>
constexpr const char* EventNameOf() {
    if constexpr (HasEventIO<T>)
        return T::eventIO.Name;
    else
        return nullptr;
}

// The class's full name the way the log shows it: namespaces joined with "." ("Tovren.Foo").
std::string FullClassName(std::string_view compilerName);

template <class T>
std::string FullClassNameOf() {
    // The compiler spells the type inside its own signature text; cut it out of there.
    std::string_view text = __PRETTY_FUNCTION__;
    const std::string_view marker = "T = ";
    auto begin = text.find(marker);
    if (begin == std::string_view::npos)
        return "unknown";
    begin += marker.size();
    auto end = text.find_first_of(";]", begin);
    return FullClassName(text.substr(begin, end - begin));
}

}  // namespace Tovren
