#pragma once
// One report of the time spent in the app, sent when it goes to the background.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct CSGameSession {
    static constexpr Tovren::EventIO eventIO{"game_session"};

    float sessionTime = 0;
    int32_t launchCount = 0;
    std::optional<std::string> sessionId;
    std::optional<std::vector<int32_t>> actions;

    bool operator==(const CSGameSession&) const = default;

    TOVREN_RECORD(CSGameSession, sessionTime, launchCount, sessionId, actions)
};

}  // namespace com::tovren::sdk::message
