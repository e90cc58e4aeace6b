#pragma once
// The server's answer to the handshake: the token to present next time and the profile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/UserInfo.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct SCInitSession {
    static constexpr Tovren::EventIO eventIO{"init_session"};

    std::optional<std::string> accessToken;
    std::optional<UserInfo> userInfo;

    bool operator==(const SCInitSession&) const = default;

    TOVREN_RECORD(SCInitSession, accessToken, userInfo)
};

}  // namespace com::tovren::sdk::message
