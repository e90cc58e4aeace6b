#pragma once
// Text framing of the two protocol layers our Socket.IO client speaks, as pure functions so the
// wire format can be tested without a socket.
//
// Engine.IO v4 (one packet per WebSocket text frame): a type digit followed by the payload,
// e.g. "0{...open...}", "2" (ping), "3" (pong), "4<socket.io packet>".
// Socket.IO v5, carried in Engine.IO message packets:
//   <type>[<namespace>,][<ack id>][<JSON payload>]
// e.g. `0{"token":"x"}`, `2["chat",1]`, `/admin,213["x"]`, `31[true]`, `4{"message":"nope"}`.
// Binary attachments (types 5 and 6) are not supported by this client and decode as errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

enum class EnginePacketType : char {
    Open = '0',
    Close = '1',
    Ping = '2',
    Pong = '3',
    Message = '4',
    Upgrade = '5',
    Noop = '6',
};

struct EnginePacket {
    EnginePacketType type = EnginePacketType::Message;
    std::string data;

    std::string Encode() const;
    // Absent for an empty frame or an unknown type digit.
    static std::optional<EnginePacket> Decode(std::string_view frame);
};

// The payload of the server's Engine.IO open packet.
struct EngineHandshake {
    std::string sid;
    int pingInterval = 25000;  // milliseconds
    int pingTimeout = 20000;   // milliseconds
    std::int64_t maxPayload = 1000000;

    static std::optional<EngineHandshake> Parse(std::string_view json, std::string* error = nullptr);
};

enum class SocketPacketType : int {
    Connect = 0,
    Disconnect = 1,
    Event = 2,
    Ack = 3,
    ConnectError = 4,
    BinaryEvent = 5,
    BinaryAck = 6,
};

struct SocketPacket {
    SocketPacketType type = SocketPacketType::Event;
    std::string nsp = "/";
    std::optional<std::uint64_t> id;
    // Discarded (is_discarded()) when the packet carries no payload.
    nlohmann::json data = nlohmann::json(nlohmann::json::value_t::discarded);

    // Set instead of `data` when the payload comes as text already, so that its members go out
    // in the order the caller wrote them (nlohmann::json would sort them).
    std::optional<std::string> dataText;

    bool HasData() const { return dataText || !data.is_discarded(); }
    // Invalid UTF-8 in strings is replaced rather than thrown, so an emit never fails on content.
    std::string Encode() const;
    // Checks the payload shape each type requires (an event is a non-empty array starting with
    // its name, an ack an array, a connect an object, a disconnect nothing), and refuses a
    // payload nested deeper than JsonInput::kDefaultMaxDepth.
    static std::optional<SocketPacket> Decode(std::string_view text, std::string* error = nullptr);

    static SocketPacket Event(std::string_view name, const nlohmann::json& args,
                              std::optional<std::uint64_t> ackId = std::nullopt, std::string nsp = "/");
    // `argsText` is the JSON text of the argument list (an array); it is sent as written.
    static SocketPacket EventText(std::string_view name, std::string_view argsText,
                                  std::optional<std::uint64_t> ackId = std::nullopt, std::string nsp = "/");
};
