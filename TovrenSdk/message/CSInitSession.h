#pragma once
// What the client announces when a connection comes up: the app, the player's token (absent on
// a first run) and the properties wanted in the returned profile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct CSInitSession {
    static constexpr Tovren::EventIO eventIO{"init_session"};

    // Sets timeZone to the device's time zone name and packageName to the app's identifier.
    CSInitSession();

    std::optional<std::string> accessToken;
    int32_t platform = 0;
    int32_t version = 0;
    std::optional<std::string> timeZone;
    std::optional<std::string> advertId;
    int32_t remoteConfigId = 0;
    int32_t launchCount = 0;
    std::optional<std::string> packageName;
    int32_t appId = 0;
    std::optional<std::vector<std::string>> properties;

    bool operator==(const CSInitSession&) const = default;

    TOVREN_RECORD(CSInitSession, accessToken, platform, version, timeZone, advertId, remoteConfigId,
                  launchCount, packageName, appId, properties)
};

}  // namespace com::tovren::sdk::message
