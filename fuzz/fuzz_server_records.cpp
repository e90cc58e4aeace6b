// Every record the game server sends the client, read from the argument of an event frame the
// way the connection's handlers read it. A bad record is refused with std::invalid_argument
// (which the connection logs); nothing else may come out.
#include <stdexcept>

#include "TovrenSdk/message/Records.h"
#include "fuzz/FuzzTarget.h"
#include "platform/net/SocketIoPacket.h"

using namespace com::tovren::sdk::message;

namespace {

template <class R>
void ReadAs(const nlohmann::json& arg) {
    R record;
    try {
        record::Read(arg, record);
    } catch (const std::invalid_argument&) {
        return;
    }
    ToJsonText(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    // The input is the Socket.IO frame after the Engine.IO message digit.
    auto packet = SocketPacket::Decode(fuzz::Text(data, size));
    if (!packet || packet->data.is_discarded() || !packet->data.is_array())
        return 0;
    for (const auto& arg : packet->data) {
        ServerRecords::ForEach([&]<class R>() { ReadAs<R>(arg); });
    }
    return 0;
}
