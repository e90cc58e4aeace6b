#pragma once
// The tuning values for ad pacing. They start at built-in defaults; the remote configuration
// service may replace the whole record while the app runs (FirebaseManager::LoadRemoteConfig).
// The remote keys are the field names.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
    // the map's order. A value that does not convert to its field's type (text for a number, a
    // number out of the field's range) leaves that field at its default; why, naming the field
    // and the value, is added to `refused`.
    static RemoteConfig FromValues(const std::map<std::string, std::string>& values,
                                   std::vector<std::string>* refused = nullptr);

    nlohmann::ordered_json ToJson() const;

    bool operator==(const RemoteConfig&) const = default;
};

}  // namespace Tovren
