#pragma once
// The settings fixed for a build: the app's id on the game server, the ads switch, and the ids,
// keys and tokens of the ad mediation and attribution services. They come from the
// "tovren-service" text resource, one name=value per line, read once at application start.
//
// CONFIG always holds a complete record. Readers only read it; a loader builds a new record and
// puts it in CONFIG whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Tovren {

struct TovrenConfigLoadResult;

class TovrenConfig {
public:
    int32_t tovrenAppId = -1;
    bool freeAds = false;
    std::string admobAppId = "tv-app-pub-7302915846120374~5820461937";
    std::string admobBanner = "tv-app-pub-7302915846120374/1000000001";
    std::string admobInterstitial = "tv-app-pub-7302915846120374/1000000002";
    std::string admobRewarded = "tv-app-pub-7302915846120374/1000000003";
    std::string maxSdkKey =
        "Tq7rXz2Lm9-Kd4Wb8Hn1Vc6Ys3Pg0Jf5Re_Ua7Ni2Ox9Qk4Tl1Mw8Zh3Sd6Gb0Ev5Cy_Fr7Jp2An9Bu4Xm1Ki8";
    std::string maxBannerBottom = "3f1c9a0b7d2e4c65";
    std::string maxBannerTop = "";
    std::string maxInterstitial = "8b2d6e0f4a1c3957";
    std::string maxRewarded = "c47e1a9d05b3f268";
    std::string maxAppOpen = "5e9a2c7f1d08b436";
    std::string adjustAppToken = "t0vr3nh3r0ap";
    std::string adjustEventShowInterstitial = "sh1nt7";
    std::string adjustEventShowRewarded = "shrw42";
    std::string adjustEventCompleteRewarded = "cprw9x";
    std::string adjustEventTokenIAP = "iap5k2";

    static TovrenConfig CONFIG;

    // Reads the "tovren-service" resource into CONFIG. The platform calls it once at start-up,
    // before the first scene. A line that stops the loading is logged as an error; CONFIG then
    // keeps what the lines before it built, and start-up carries on.
    static void RuntimeInit();

    // What RuntimeInit builds from a resource text; `source` names the text in the error.
    static TovrenConfigLoadResult Load(std::string_view text, std::string_view source = "tovren-service");

    // The record as one JSON object, field names as keys in declaration order.
    nlohmann::ordered_json ToJson() const;

    bool operator==(const TovrenConfig&) const = default;
};

struct TovrenConfigLoadResult {
    TovrenConfig config;
    std::optional<std::string> error;  // why loading stopped, naming the line and the field
};

}  // namespace Tovren
