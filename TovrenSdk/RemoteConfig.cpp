/*
 * Converts the ad pacing record from text values and to JSON. A static table pairs each remote key
 * with a setter, and FromValues looks every incoming key up in it. ToJson lists the fields
 * separately, so a new setting needs an entry in both places.
 */
#include "TovrenSdk/RemoteConfig.h"

#include <stdexcept>

#include "TovrenSdk/TextValues.h"

namespace Tovren {

RemoteConfig RemoteConfig::CONFIG;

namespace {

using TextValues::Field;

// One argument yields the key, the name in conversion errors and the member assigned, so the three
// cannot drift apart.
#define TOVREN_FLOAT_FIELD(name)                                                                      \
    Field<RemoteConfig> {                                                                             \
#name, [](RemoteConfig & c, const std::string& v) { c.name = TextValues::ToFloat(#name, v); } \
    }

const std::vector<Field<RemoteConfig>>& Fields() {
    static const std::vector<Field<RemoteConfig>> fields = {
        {"appVersion",
         [](RemoteConfig& c, const std::string& v) { c.appVersion = TextValues::ToInt32("appVersion", v); }},
        {"enableCheatInter",
         [](RemoteConfig& c, const std::string& v) {
             c.enableCheatInter = TextValues::ToBool("enableCheatInter", v);
         }},
        TOVREN_FLOAT_FIELD(timeStartToShowInterstitial),
        TOVREN_FLOAT_FIELD(timeBetweenShowInterstitial),
        TOVREN_FLOAT_FIELD(timeStartToShowBanner),
        TOVREN_FLOAT_FIELD(timeStartToShowAppOpen),
    };
    return fields;
}

#undef TOVREN_FLOAT_FIELD

}  // namespace

RemoteConfig RemoteConfig::FromValues(const std::map<std::string, std::string>& values) {
    // Starts from the defaults, not from CONFIG, so a key that is absent gives the built-in value.
    // If "AppVersion" and "appVersion" are both present, the second sorts later in the map and
    // wins. A failed conversion throws before the return, so callers never receive a half-filled
    // record.
    RemoteConfig config;
    // Keys this build does not know are skipped: the service may carry settings for others.
    for (const auto& [key, value] : values)
        if (const auto* field = TextValues::FindField(Fields(), key))
            field->set(config, value);
    return config;
}

nlohmann::ordered_json RemoteConfig::ToJson() const {
    return {
        {"appVersion", appVersion},
        {"enableCheatInter", enableCheatInter},
        {"timeStartToShowInterstitial", TextValues::FloatJson(timeStartToShowInterstitial)},
        {"timeBetweenShowInterstitial", TextValues::FloatJson(timeBetweenShowInterstitial)},
        {"timeStartToShowBanner", TextValues::FloatJson(timeStartToShowBanner)},
        {"timeStartToShowAppOpen", TextValues::FloatJson(timeStartToShowAppOpen)},
    };
}

}  // namespace Tovren
