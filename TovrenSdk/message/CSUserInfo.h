/*
 * Carries a profile query whose reply, SCUserInfo, Queries hands to the waiting callback.
 */
#pragma once
// A player's profile (absent userId: the player's own).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct CSUserInfo {
    static constexpr Tovren::EventIO eventIO{"user_info"};

    std::optional<std::string> userId;
    // Absent goes out as null, an empty list as [].
    std::optional<std::vector<std::string>> properties;

    bool operator==(const CSUserInfo&) const = default;

    // A member left out of this list is compared by == but never sent.
    TOVREN_RECORD(CSUserInfo, userId, properties)
};

}  // namespace com::tovren::sdk::message
