#pragma once
// One analytics record: the game's event name under "event" and its parameters, all as text.
// It goes out as the bare map ({"level":"5","event":"log_play"}), so it is the map itself.

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct CSLog : StringMap {
    static constexpr Tovren::EventIO eventIO{"log"};
    static constexpr const char* recordName = "CSLog";
};

inline void to_json(nlohmann::ordered_json& j, const CSLog& r) {
    to_json(j, static_cast<const StringMap&>(r));
}
inline void from_json(const nlohmann::json& j, CSLog& r) {
    try {
        record::Read(j, static_cast<StringMap&>(r));
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string(CSLog::recordName) + ": " + e.what());
    }
}

}  // namespace com::tovren::sdk::message
