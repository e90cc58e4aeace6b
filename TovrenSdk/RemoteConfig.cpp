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

RemoteConfig RemoteConfig::FromValues(const std::map<std::string, std::string>& values,
                                      std::vector<std::string>* refused) {
    RemoteConfig config;
    // Keys this build does not know are skipped: the service may carry settings for others.
    for (const auto& [key, value] : values) {
        const auto* field = TextValues::FindField(Fields(), key);
        if (!field)
            continue;
        // One value that does not fit its field keeps that field's default; the others still
        // apply, so one bad setting on the server does not undo every good one.
        try {
            field->set(config, value);
        } catch (const std::invalid_argument& e) {
            if (refused)
                refused->push_back(e.what());
        }
    }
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
