#pragma once
// The tuning values for ad pacing. They start at built-in defaults; the remote configuration
// service may replace the whole record while the app runs (FirebaseManager::LoadRemoteConfig).
// The remote keys are the field names.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Tovren {

class RemoteConfig {
public:
    int32_t appVersion = 0;
    bool enableCheatInter = false;
    float timeStartToShowInterstitial = 60;  // seconds since install before the first interstitial
    float timeBetweenShowInterstitial = 30;  // minimum gap between two full-screen ads
    float timeStartToShowBanner = 60;        // seconds since install before the first banner
    float timeStartToShowAppOpen = 60;       // seconds since install before the first app-open ad

    static RemoteConfig CONFIG;

    // A record built from text values: constructor defaults, then each key matched to the field
    // of the same name (exactly, else ignoring case), unknown keys ignored. Keys are applied in
    // the map's order. Throws std::invalid_argument naming the field and value when a value does
    // not convert to its field's type.
    static RemoteConfig FromValues(const std::map<std::string, std::string>& values);

    nlohmann::ordered_json ToJson() const;

    bool operator==(const RemoteConfig&) const = default;
};

}  // namespace Tovren
