/*
 * Ties the event "user_info" to a record with two optional fields, so a default-built one holds
 * neither, and equality compares presence as well as value.
 */
#pragma once
// A player's profile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/UserInfo.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct SCUserInfo {
    static constexpr Tovren::EventIO eventIO{"user_info"};

    std::optional<UserInfo> userInfo;
    std::optional<std::string> userId;

    bool operator==(const SCUserInfo&) const = default;

    TOVREN_RECORD(SCUserInfo, userInfo, userId)
};

}  // namespace com::tovren::sdk::message
