/*
 * Checks how packets turn into text and back, using strings and values alone, with no server or
 * socket. It works from the outside in: engine frames and the open packet, then the Socket.IO
 * packets that travel as the data of an engine Message frame, then the JSON conversion and the
 * text form of event arguments. Tables of cases drive the loops, and good input is matched field
 * by field or against its exact wire text. Refused input must yield an empty result with a reason,
 * or an exception from the JSON parser. The tests share no state, so they can run in any order.
 */
#include "platform/net/SocketIoPacket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/JsonInput.h"
#include "platform/OrderedJson.h"

using json = nlohmann::json;

// The first character is the type digit and the rest is data, kept as it stands. So 42["x"] is
// type 4 with data 2["x"], which is the text that SocketPacket::Decode takes in the tests further
// down.
TEST(SocketIoPacket, EnginePacketsRoundTripAndUnknownTypesAreRefused) {
    struct Case {
        std::string frame;
        EnginePacketType type;
        std::string data;
    };
    const std::vector<Case> cases = {
        {R"(0{"sid":"a"})", EnginePacketType::Open, R"({"sid":"a"})"},
        {"1", EnginePacketType::Close, ""},
        {"2", EnginePacketType::Ping, ""},
        {"3probe", EnginePacketType::Pong, "probe"},
        {R"(42["x"])", EnginePacketType::Message, R"(2["x"])"},
        {"6", EnginePacketType::Noop, ""},
    };
    for (const auto& c : cases) {
        auto p = EnginePacket::Decode(c.frame);
        // Stops the test on failure, because the lines below dereference p.
        ASSERT_TRUE(p) << c.frame;
        EXPECT_EQ(p->type, c.type) << c.frame;
        EXPECT_EQ(p->data, c.data) << c.frame;
        EXPECT_EQ(p->Encode(), c.frame);
    }
    // An empty frame, a digit past Noop's 6, a letter in place of the digit, and the "b" prefix
    // that Engine.IO puts on base64 binary data.
    for (const std::string bad : {"", "7", "x42", "b4AAA"}) {
        EXPECT_FALSE(EnginePacket::Decode(bad)) << bad;
    }
}

TEST(SocketIoPacket, OpenPacketTimingsAreReadAndImplausibleOnesRefused) {
    auto h = EngineHandshake::Parse(
        R"({"sid":"lv_VI97HAXpY6yYWAAAC","upgrades":[],"pingInterval":300,"pingTimeout":200,"maxPayload":1000000})");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->sid, "lv_VI97HAXpY6yYWAAAC");
    EXPECT_EQ(h->pingInterval, 300);
    EXPECT_EQ(h->pingTimeout, 200);
    EXPECT_EQ(h->maxPayload, 1000000);

    // In turn: not an object, no sid, a zero interval, a negative timeout, a number written as a
    // string, and JSON that is cut off.
    for (const std::string bad :
         {R"([1])", R"({"pingInterval":1})", R"({"sid":"a","pingInterval":0})",
          R"({"sid":"a","pingTimeout":-5})", R"({"sid":"a","pingInterval":"25000"})", "{"}) {
        // Declared inside the loop, so that a reason left by one case cannot satisfy the check for
        // the next.
        std::string error;
        EXPECT_FALSE(EngineHandshake::Parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(SocketIoPacket, SocketPacketsEncodeAndDecodeEveryField) {
    struct Case {
        std::string text;
        SocketPacketType type;
        std::string nsp;
        // Optional because 0 is a valid id: "no id" needs a state of its own.
        std::optional<std::uint64_t> id;
        json data;  // discarded: no payload
    };
    // A discarded value stands for "no payload", since null is itself a JSON value that a payload
    // could hold.
    const json none(json::value_t::discarded);
    // The order on the wire is type digit, namespace ending in a comma, id, then JSON, and all but
    // the type may be absent. 212["ask"] is therefore type 2 with id 12, and 2/chat,7[...] is type
    // 2, namespace /chat, id 7. Without a namespace the result is "/". The long Ack id is the
    // largest that 64 bits hold.
    const std::vector<Case> cases = {
        {"0", SocketPacketType::Connect, "/", std::nullopt, none},
        {R"(0{"token":"abc"})", SocketPacketType::Connect, "/", std::nullopt, json{{"token", "abc"}}},
        {R"(0/admin,{"sid":"xyz"})", SocketPacketType::Connect, "/admin", std::nullopt, json{{"sid", "xyz"}}},
        {"1", SocketPacketType::Disconnect, "/", std::nullopt, none},
        {"1/admin,", SocketPacketType::Disconnect, "/admin", std::nullopt, none},
        {R"(2["hello",1,{"a":[true,null]}])", SocketPacketType::Event, "/", std::nullopt,
         json::array({"hello", 1, json{{"a", json::array({true, nullptr})}}})},
        {R"(212["ask"])", SocketPacketType::Event, "/", 12, json::array({"ask"})},
        {R"(2/chat,7["m","\u00e9\u5854"])", SocketPacketType::Event, "/chat", 7,
         json::array({"m", "\xC3\xA9\xE5\xA1\x94"})},
        {R"(3123[])", SocketPacketType::Ack, "/", 123, json::array()},
        {R"(318446744073709551615["max"])", SocketPacketType::Ack, "/", 18446744073709551615ull,
         json::array({"max"})},
        {R"(4{"message":"not authorized"})", SocketPacketType::ConnectError, "/", std::nullopt,
         json{{"message", "not authorized"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto p = SocketPacket::Decode(c.text, &error);
        ASSERT_TRUE(p) << error;
        EXPECT_EQ(p->type, c.type);
        EXPECT_EQ(p->nsp, c.nsp);
        EXPECT_EQ(p->id, c.id);
        EXPECT_EQ(p->HasData(), !c.data.is_discarded());
        if (p->HasData()) {
            EXPECT_EQ(p->data, c.data);
        }

        // Encoding what we decoded gives a packet that decodes to the same thing (the text may
        // differ only in JSON escapes, which the server's parser reads alike).
        SocketPacket built;
        // Filled from the table and not from p, so Encode is tested on values that Decode had no
        // part in.
        built.type = c.type;
        built.nsp = c.nsp;
        built.id = c.id;
        built.data = c.data;
        auto again = SocketPacket::Decode(built.Encode());
        ASSERT_TRUE(again) << built.Encode();
        EXPECT_EQ(again->nsp, c.nsp);
        EXPECT_EQ(again->id, c.id);
        EXPECT_EQ(again->type, c.type);
        if (again->HasData()) {
            EXPECT_EQ(again->data, c.data);
        }
    }
}

// An array is spread out after the event name, while any other value becomes a single argument. To
// send an array as one argument, wrap it in another: [[1,2]] goes out as ["ping",[1,2]].
TEST(SocketIoPacket, EventBuilderFramesTheArgumentListAsTheServerExpects) {
    struct Case {
        json args;
        std::optional<std::uint64_t> id;
        std::string nsp;
        std::string wire;
    };
    // An id of 0 is written out like any other. The literals with bad bytes are split before "b"
    // because b is a hex digit, and the \x escape would otherwise swallow it.
    const std::vector<Case> cases = {
        {json::array(), std::nullopt, "/", R"(2["ping"])"},
        {json::array({1, "two"}), std::nullopt, "/", R"(2["ping",1,"two"])"},
        {json{{"level", "5"}, {"state", "WIN"}}, 3, "/", R"(23["ping",{"level":"5","state":"WIN"}])"},
        {json::array({json::array({1, 2})}), 0, "/game", R"(2/game,0["ping",[1,2]])"},
        {json("\xC3\xA9"), std::nullopt, "/", "2[\"ping\",\"\xC3\xA9\"]"},
        // Text that is not UTF-8 must not make an emit throw; the bad byte is replaced.
        {json("a\xFF"
              "b"),
         std::nullopt, "/",
         "2[\"ping\",\"a\xEF\xBF\xBD"
         "b\"]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SocketPacket::Event("ping", c.args, c.id, c.nsp).Encode(), c.wire);
    }
}

TEST(SocketIoPacket, MalformedSocketPacketsAreRefusedWithAReason) {
    // An event needs a non-empty array that starts with a string, so an object, [] and [1,2] all
    // fail under type 2.
    const std::vector<std::string> cases = {
        "",
        "9",
        "x",
        R"(51-["bin",{"_placeholder":true,"num":0}])",  // binary attachments
        R"(2{"not":"an array"})",
        "2[]",
        "2[1,2]",  // event name must be a string
        R"(2["unterminated")",
        "3[]",  // ack without id
        R"(3{"a":1})",
        "1[]",                            // disconnect carries nothing
        "0[]",                            // connect payload is an object
        "4",                              // connect error needs a reason
        "2999999999999999999999[\"x\"]",  // ack id beyond 64 bits
    };
    for (const auto& text : cases) {
        std::string error;
        EXPECT_FALSE(SocketPacket::Decode(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(SocketIoPacket, PayloadsNestedPastTheLimitAreRefusedWithTheReason) {
    // The event's argument list is the first level, so the record inside it may nest one less.
    auto event = [](int depth) {
        // The argument list plus depth - 1 inner arrays gives depth levels: event(8) opens 1 + 7.
        // Keep depth at 2 or more, as event(1) would leave a trailing comma and break the JSON.
        return "2[\"deep\"," + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "]";
    };
    struct Case {
        std::string text;
        bool accepted;
    } cases[] = {
        {event(8), true},  // twice as deep as any record we exchange
        {event(70), false},
        {event(70000), false},                                      // 140 KB, well under a frame's limit
        {"2[\"deep\",\"" + std::string(70000, '[') + "\"]", true},  // brackets in a string are text
    };
    for (const auto& c : cases) {
        // Shows only the start and the size, since a failing case could otherwise print 140 KB.
        SCOPED_TRACE(c.text.substr(0, 24) + "... (" + std::to_string(c.text.size()) + " bytes)");
        std::string error;
        auto packet = SocketPacket::Decode(c.text, &error);
        EXPECT_EQ(packet.has_value(), c.accepted) << error;
        if (!c.accepted) {
            // The exact text proves that the nesting was the cause, and not a syntax error.
            EXPECT_EQ(error, "Socket.IO packet payload refused: nested deeper than 64 levels");
        }
    }
    std::string error;
    // The brackets balance and the outer value is an object, yet the depth refusal is reported
    // with this general message.
    EXPECT_FALSE(EngineHandshake::Parse(
        R"({"sid":"x","upgrades":)" + std::string(70000, '[') + std::string(70000, ']') + "}", &error));
    EXPECT_EQ(error, "open packet is not a JSON object");
}

TEST(OrderedJson, ConversionFromTheSortedTypeWalksAnyDepthAndKeepsEveryValue) {
    // The source type sorts its keys, so "a" comes first in both dumps although "b" is written
    // first here.
    json value = json::parse(R"({"b":[1,-2,2.5,"x",true,null,{}],"a":{"c":18446744073709551615}})");
    EXPECT_EQ(OrderedJson::From(value).dump(), value.dump());

    // Built in code, so no parser limit applies: the walk must not recurse per level.
    json deep = 7;
    // Moves keep each round cheap. Copying would walk the whole nest again every time, recursing
    // once per level.
    for (int i = 0; i < 200000; ++i) {
        json wrapper = json::array();
        wrapper.push_back(std::move(deep));
        deep = std::move(wrapper);
    }
    nlohmann::ordered_json copy = OrderedJson::From(deep);
    const nlohmann::ordered_json* at = &copy;
    int depth = 0;
    // Steps down by pointer without copying, and ends at the 7, which is not an array.
    while (at->is_array() && at->size() == 1) {
        at = &(*at)[0];
        ++depth;
    }
    EXPECT_EQ(depth, 200000);
    EXPECT_EQ(*at, 7);

    EXPECT_EQ(OrderedJson::Parse(R"({"b":1,"a":[2]})").dump(), R"({"b":1,"a":[2]})") << "written order";
    // The depth limit belongs to parsing text: the conversion above took 200000 levels, while
    // 70000 throw here.
    EXPECT_THROW(OrderedJson::Parse(std::string(70000, '[') + std::string(70000, ']')), JsonInput::Error);
}

// The text inside the outer brackets is placed after the name unchanged: [1, "x"] keeps its space
// on the wire, and "b" stays ahead of "a". An empty list adds no comma.
TEST(SocketPacketText, ArgumentsGivenAsTextGoOutInTheirOwnOrder) {
    struct Case {
        const char* name;
        const char* args;
        std::optional<std::uint64_t> id;
        const char* nsp;
        const char* wire;
    } cases[] = {
        {"log", R"([{"level":"5","state":"WIN","event":"log_play"}])", std::nullopt, "/",
         R"(2["log",{"level":"5","state":"WIN","event":"log_play"}])"},
        {"my_rank", R"([{"b":1,"a":2}])", 7, "/", R"(27["my_rank",{"b":1,"a":2}])"},
        {"ping", "[]", std::nullopt, "/", R"(2["ping"])"},
        {"two", "[1, \"x\"]", std::nullopt, "/game", R"(2/game,["two",1, "x"])"},
    };
    for (const auto& c : cases) {
        SocketPacket p = SocketPacket::EventText(c.name, c.args, c.id, c.nsp);
        EXPECT_EQ(p.Encode(), c.wire) << c.name;
        // What goes out decodes as the event it names.
        auto back = SocketPacket::Decode(p.Encode());
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->data[0], c.name);
    }
}
