#pragma once
// The id the server keeps the reported session under.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct SCGameSession {
    static constexpr Tovren::EventIO eventIO{"game_session"};

    // Optional, so operator== tells a missing id from an empty string.
    std::optional<std::string> id;

    bool operator==(const SCGameSession&) const = default;

    TOVREN_RECORD(SCGameSession, id)
};

}  // namespace com::tovren::sdk::message
