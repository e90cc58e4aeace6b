#pragma once
// The server's notice that it dropped a record: which event, a code and a short reason.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct SCServerError {
    static constexpr Tovren::EventIO eventIO{"server_error"};

    std::optional<std::string> event;
    std::optional<std::string> error;
    std::optional<std::string> message;

    bool operator==(const SCServerError&) const = default;

    TOVREN_RECORD(SCServerError, event, error, message)
};

}  // namespace com::tovren::sdk::message
