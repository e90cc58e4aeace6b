/*
 * Translates between wire text and packet structs for both protocol layers: an Engine.IO message
 * packet carries an encoded Socket.IO packet as its data. Outgoing packets are built by Event or
 * EventText and turned into text by Encode. Incoming text goes through Decode or Parse, which
 * check it before returning a struct, so a caller gets either a well-formed packet or nullopt,
 * with a reason where an error string was passed. The functions keep no state between calls.
 */
#include "platform/net/SocketIoPacket.h"

#include <charconv>

#include "platform/JsonInput.h"

namespace {

bool Fail(std::string* error, std::string message) {
    // Callers that do not want the reason pass null.
    if (error)
        *error = std::move(message);
    return false;
}

// The payload, or a discarded value with `why` set. Bounded in depth: a record nested past any
// stack is refused before it is built, not copied around.
nlohmann::json ParsePayload(std::string_view text, std::string& why) {
    try {
        return JsonInput::Parse(text);
    } catch (const JsonInput::Error& e) {
        why = e.what();
        // Discarded, not null, because null is valid JSON that a peer may send.
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
}

std::string Dump(const nlohmann::json& value) {
    // An indent of -1 gives compact, single-line output. The default error handler would throw on
    // invalid UTF-8.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string EnginePacket::Encode() const {
    std::string out;
    out.reserve(data.size() + 1);
    // The enum's values are the digit characters themselves, so the cast alone gives the type
    // digit: Ping is '2'.
    out += static_cast<char>(type);
    out += data;
    return out;
}

std::optional<EnginePacket> EnginePacket::Decode(std::string_view frame) {
    if (frame.empty() || frame[0] < '0' || frame[0] > '6') {
        return std::nullopt;
    }
    return EnginePacket{static_cast<EnginePacketType>(frame[0]), std::string(frame.substr(1))};
}

std::optional<EngineHandshake> EngineHandshake::Parse(std::string_view json, std::string* error) {
    std::string why;
    auto j = ParsePayload(json, why);
    if (j.is_discarded() || !j.is_object()) {
        Fail(error, "open packet is not a JSON object");
        return std::nullopt;
    }
    EngineHandshake h;
    auto sid = j.find("sid");
    if (sid == j.end() || !sid->is_string()) {
        Fail(error, "open packet has no string \"sid\"");
        return std::nullopt;
    }
    h.sid = sid->get<std::string>();
    // Zero or negative timings would turn the liveness check into a busy loop, and more than an
    // hour is no timing a live server means (and would not fit the watchdog's int); refuse them.
    for (auto [name, field] :
         {std::pair{"pingInterval", &h.pingInterval}, std::pair{"pingTimeout", &h.pingTimeout}}) {
        // A missing timing is accepted and keeps the struct's default, 25000 or 20000 ms.
        auto it = j.find(name);
        if (it == j.end())
            continue;
        // The type test comes first because get() throws on a value that is not a number. 3600000
        // is still accepted; 0, 3600001 and 25000.5 are refused.
        if (!it->is_number_integer() || it->get<std::int64_t>() <= 0 || it->get<std::int64_t>() > 3600000) {
            Fail(error, std::string("open packet field \"") + name +
                            "\" is not a positive millisecond count: " + Dump(*it));
            return std::nullopt;
        }
        *field = it->get<int>();
    }
    // Unlike the timings, a missing or non-integer value here is no error: the default stays.
    if (auto it = j.find("maxPayload"); it != j.end() && it->is_number_integer()) {
        h.maxPayload = it->get<std::int64_t>();
    }
    return h;
}

std::string SocketPacket::Encode() const {
    std::string out;
    // These enum values are plain numbers, unlike the Engine.IO ones, so '0' is added to get the
    // digit. An event with id 5 in "/admin" and data ["x"] becomes `2/admin,5["x"]`.
    out += static_cast<char>('0' + static_cast<int>(type));
    // The default namespace is left out on the wire, and Decode fills it in again.
    if (nsp != "/" && !nsp.empty()) {
        out += nsp;
        out += ',';
    }
    if (id) {
        out += std::to_string(*id);
    }
    if (dataText) {
        out += *dataText;
    } else if (HasData()) {
        out += Dump(data);
    }
    return out;
}

SocketPacket SocketPacket::EventText(std::string_view name, std::string_view argsText,
                                     std::optional<std::uint64_t> ackId, std::string nsp) {
    SocketPacket p;
    p.type = SocketPacketType::Event;
    p.nsp = std::move(nsp);
    p.id = ackId;
    // Splice the arguments after the event name: "[name," + the list's elements + "]".
    auto first = argsText.find('[');
    // Taking the first '[' and the last ']' keeps nested lists whole: `[[1],2]` gives `[1],2`.
    // Text without such a pair gives no arguments.
    auto last = argsText.rfind(']');
    std::string_view inner = first != std::string_view::npos && last != std::string_view::npos && last > first
                                 ? argsText.substr(first + 1, last - first - 1)
                                 : std::string_view{};
    // For `[ ]` the comma must be left out too, or the result would be `["log",]`, which is not
    // JSON.
    bool empty = inner.find_first_not_of(" \t\r\n") == std::string_view::npos;
    // Dumping the name as a JSON string adds the quotes and escapes special characters in it.
    std::string text = "[" + Dump(nlohmann::json(std::string(name)));
    if (!empty)
        text += "," + std::string(inner);
    text += "]";
    p.dataText = std::move(text);
    return p;
}

SocketPacket SocketPacket::Event(std::string_view name, const nlohmann::json& args,
                                 std::optional<std::uint64_t> ackId, std::string nsp) {
    SocketPacket p;
    p.type = SocketPacketType::Event;
    p.nsp = std::move(nsp);
    p.id = ackId;
    p.data = nlohmann::json::array();
    p.data.push_back(name);
    // An array is spread into separate arguments: [1,2] for "e" gives ["e",1,2], while [[1,2]]
    // gives ["e",[1,2]]. An object or a scalar becomes the one argument, and null adds none.
    if (args.is_array()) {
        for (const auto& a : args) p.data.push_back(a);
    } else if (!args.is_null() && !args.is_discarded()) {
        p.data.push_back(args);
    }
    return p;
}

std::optional<SocketPacket> SocketPacket::Decode(std::string_view text, std::string* error) {
    if (text.empty() || text[0] < '0' || text[0] > '6') {
        Fail(error, "unknown Socket.IO packet type in \"" + std::string(text.substr(0, 16)) + "\"");
        return std::nullopt;
    }
    SocketPacket p;
    p.type = static_cast<SocketPacketType>(text[0] - '0');
    // Refused by type before anything else is read, so the checks below deal only with types 0 to
    // 4.
    if (p.type == SocketPacketType::BinaryEvent || p.type == SocketPacketType::BinaryAck) {
        Fail(error, "binary Socket.IO packets are not supported");
        return std::nullopt;
    }
    std::size_t i = 1;
    // Without a leading '/' the packet belongs to the default namespace, which `p.nsp` already
    // holds.
    if (i < text.size() && text[i] == '/') {
        const auto comma = text.find(',', i);
        if (comma == std::string_view::npos) {
            // A namespace with nothing after it has no comma at all ("/admin" after the type).
            p.nsp = std::string(text.substr(i));
            i = text.size();
        } else {
            p.nsp = std::string(text.substr(i, comma - i));
            i = comma + 1;
        }
    }
    // Digits before the payload are the ack id. In `31[true]` the type is 3, the id is 1 and
    // `[true]` is left as payload.
    std::size_t digits = i;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits > i) {
        std::uint64_t id = 0;
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + digits, id);
        // from_chars reports an id that does not fit 64 bits instead of wrapping, so it cannot
        // match some other pending ack.
        if (ec != std::errc() || end != text.data() + digits) {
            Fail(error, "ack id out of range in Socket.IO packet");
            return std::nullopt;
        }
        p.id = id;
        i = digits;
    }
    // With nothing left, `data` stays discarded, which HasData() reports as no payload.
    if (i < text.size()) {
        std::string why;
        p.data = ParsePayload(text.substr(i), why);
        if (p.data.is_discarded()) {
            Fail(error, "Socket.IO packet payload refused: " + why);
            return std::nullopt;
        }
    }
    // The session reads these without looking again: an event's name at [0], an ack's id.
    const bool ok = [&] {
        // The id matters as well as the payload: an ack must have one to find its callback, an
        // event may have one when the server wants an answer, and a disconnect or connect error
        // must not.
        switch (p.type) {
            case SocketPacketType::Connect:
                return !p.HasData() || p.data.is_object();
            case SocketPacketType::Disconnect:
                return !p.HasData() && !p.id;
            case SocketPacketType::Event:
                return p.HasData() && p.data.is_array() && !p.data.empty() && p.data[0].is_string();
            case SocketPacketType::Ack:
                return p.HasData() && p.data.is_array() && p.id.has_value();
            case SocketPacketType::ConnectError:
                return p.HasData() && (p.data.is_object() || p.data.is_string()) && !p.id;
            default:
                return false;
        }
    }();
    if (!ok) {
        // Only the first 64 characters are quoted, so a huge packet does not end up whole in the
        // error text.
        Fail(error, "Socket.IO packet of type " + std::to_string(static_cast<int>(p.type)) +
                        " has a malformed payload: " + std::string(text.substr(0, 64)));
        return std::nullopt;
    }
    return p;
}
