#include "TovrenSdk/TovrenConfig.h"

#include <set>
#include <stdexcept>

#include "TovrenSdk/TextValues.h"
#include "platform/Debug.h"
#include "platform/Resources.h"

namespace Tovren {

TovrenConfig TovrenConfig::CONFIG;

namespace {

using TextValues::Field;

#define TOVREN_TEXT_FIELD(name)                                           \
    Field<TovrenConfig> {                                                 \
#name, [](TovrenConfig & c, const std::string& v) { c.name = v; } \
    }

const std::vector<Field<TovrenConfig>>& Fields() {
    static const std::vector<Field<TovrenConfig>> fields = {
        {"tovrenAppId", [](TovrenConfig& c,
                           const std::string& v) { c.tovrenAppId = TextValues::ToInt32("tovrenAppId", v); }},
        {"freeAds",
         [](TovrenConfig& c, const std::string& v) { c.freeAds = TextValues::ToBool("freeAds", v); }},
        TOVREN_TEXT_FIELD(admobAppId),
        TOVREN_TEXT_FIELD(admobBanner),
        TOVREN_TEXT_FIELD(admobInterstitial),
        TOVREN_TEXT_FIELD(admobRewarded),
        TOVREN_TEXT_FIELD(maxSdkKey),
        TOVREN_TEXT_FIELD(maxBannerBottom),
        TOVREN_TEXT_FIELD(maxBannerTop),
        TOVREN_TEXT_FIELD(maxInterstitial),
        TOVREN_TEXT_FIELD(maxRewarded),
        TOVREN_TEXT_FIELD(maxAppOpen),
        TOVREN_TEXT_FIELD(adjustAppToken),
        TOVREN_TEXT_FIELD(adjustEventShowInterstitial),
        TOVREN_TEXT_FIELD(adjustEventShowRewarded),
        TOVREN_TEXT_FIELD(adjustEventCompleteRewarded),
        TOVREN_TEXT_FIELD(adjustEventTokenIAP),
    };
    return fields;
}

#undef TOVREN_TEXT_FIELD

}  // namespace

TovrenConfigLoadResult TovrenConfig::Load(std::string_view text, std::string_view source) {
    TovrenConfigLoadResult result;
    if (text.empty())
        return result;

    // The accepted lines so far, in order. Every accepted line rebuilds the record from the
    // defaults and all of them, so a line that fails leaves the record of the lines before it.
    std::vector<std::pair<std::string, std::string>> entries;
    std::set<std::string> keys;
    auto pieces = TextValues::Split(text, '\n');
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto parts = TextValues::Split(pieces[i], '=');
        if (parts.size() != 2)
            continue;
        std::string key(TextValues::Trim(parts[0]));
        std::string value(TextValues::Trim(parts[1]));
        std::string where = std::string(source) + " line " + std::to_string(i + 1) + ": ";
        if (!keys.insert(key).second) {
            result.error = where + "the key \"" + key + "\" is set twice";
            return result;
        }
        entries.emplace_back(key, value);
        TovrenConfig next;
        try {
            for (const auto& [k, v] : entries)
                if (const auto* field = TextValues::FindField(Fields(), k))
                    field->set(next, v);
        } catch (const std::invalid_argument& e) {
            result.error = where + e.what();
            return result;
        }
        result.config = std::move(next);
    }
    return result;
}

void TovrenConfig::RuntimeInit() {
    auto text = Resources::LoadText("tovren-service");
    if (!text || text->empty())
        return;
    TovrenConfigLoadResult loaded = Load(*text);
    CONFIG = std::move(loaded.config);
    if (loaded.error)
        Debug::LogError("TovrenConfig: " + *loaded.error);
}

nlohmann::ordered_json TovrenConfig::ToJson() const {
    return {
        {"tovrenAppId", tovrenAppId},
        {"freeAds", freeAds},
        {"admobAppId", admobAppId},
        {"admobBanner", admobBanner},
        {"admobInterstitial", admobInterstitial},
        {"admobRewarded", admobRewarded},
        {"maxSdkKey", maxSdkKey},
        {"maxBannerBottom", maxBannerBottom},
        {"maxBannerTop", maxBannerTop},
        {"maxInterstitial", maxInterstitial},
        {"maxRewarded", maxRewarded},
        {"maxAppOpen", maxAppOpen},
        {"adjustAppToken", adjustAppToken},
        {"adjustEventShowInterstitial", adjustEventShowInterstitial},
        {"adjustEventShowRewarded", adjustEventShowRewarded},
        {"adjustEventCompleteRewarded", adjustEventCompleteRewarded},
        {"adjustEventTokenIAP", adjustEventTokenIAP},
    };
}

}  // namespace Tovren
