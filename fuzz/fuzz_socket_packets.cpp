// Engine.IO and Socket.IO frames from the server. Decoding answers a packet or nothing, never
// throws, and a decoded Socket.IO packet encodes to a frame that decodes to the same packet.
#include "fuzz/FuzzTarget.h"
#include "platform/net/SocketIoPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    std::string_view frame = fuzz::Text(data, size);
    if (auto engine = EnginePacket::Decode(frame)) {
        if (engine->type == EnginePacketType::Open)
            EngineHandshake::Parse(engine->data);
    }
    std::string error;
    auto packet = SocketPacket::Decode(frame, &error);
    if (!packet)
        return 0;
    std::string encoded = packet->Encode();
    auto again = SocketPacket::Decode(encoded, &error);
    fuzz::Require(again.has_value(), "an encoded packet decodes");
    fuzz::Require(again->type == packet->type && again->nsp == packet->nsp && again->id == packet->id,
                  "an encoded packet keeps its type, namespace and id");
    fuzz::Require(again->Encode() == encoded, "an encoded packet encodes the same again");
    return 0;
}
