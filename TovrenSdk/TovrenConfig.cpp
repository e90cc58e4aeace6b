/*
 * Builds the build's settings record from name=value text. RuntimeInit fetches the resource and
 * hands it to Load, which splits it into lines, finds each key in the Fields table and lets that
 * entry's setter convert and store the value. Load works on a record of its own, starting from the
 * defaults in the class, and RuntimeInit moves the finished record into CONFIG. Lines that are not
 * settings are passed over, while a repeated key or a value that does not convert ends the
 * loading.
 */
#include "TovrenSdk/TovrenConfig.h"

#include <stdexcept>
#include <unordered_set>

#include "TovrenSdk/TextValues.h"
#include "platform/Debug.h"
#include "platform/JsonInput.h"
#include "platform/Resources.h"

namespace Tovren {

TovrenConfig TovrenConfig::CONFIG;

namespace {

using TextValues::Field;

// The key text and the member come from the same token, so they cannot drift apart. These fields
// take any text, an empty one included, and their setters report no bad value.
#define TOVREN_TEXT_FIELD(name)                                           \
    Field<TovrenConfig> {                                                 \
#name, [](TovrenConfig & c, const std::string& v) { c.name = v; } \
    }

const std::vector<Field<TovrenConfig>>& Fields() {
    // Built on the first call and shared by later ones. A setting missing from this table is
    // treated as an unknown key by Load, so a new member needs an entry here as well as in ToJson.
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

    // Each accepted line is applied once, in order, onto the record of the lines before it; a
    // line that fails leaves that record as it was. (Rebuilding the record from every line so
    // far after each line gives the same record, at a cost that grows with the square of the
    // lines.)
    std::unordered_set<std::string> keys;
    auto pieces = TextValues::Split(text, '\n');
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto parts = TextValues::Split(pieces[i], '=');
        // A setting has exactly one '='. Blank lines and lines such as "a=b=c", which splits into
        // three parts, are skipped without an error.
        if (parts.size() != 2)
            continue;
        // Trimming also removes the '\r' that a Windows line ending leaves at the end of the
        // value.
        std::string key(TextValues::Trim(parts[0]));
        std::string value(TextValues::Trim(parts[1]));
        std::string where = std::string(source) + " line " + std::to_string(i + 1) + ": ";
        // This comes before the field lookup, so an unknown key set twice stops the loading as
        // well.
        if (!keys.insert(key).second) {
            result.error = where + "the key " + JsonInput::Quoted(key) + " is set twice";
            return result;
        }
        const auto* field = TextValues::FindField(Fields(), key);
        if (!field)
            continue;
        try {
            // The setter works on a copy, so one that throws leaves result.config with the lines
            // accepted so far.
            TovrenConfig next = result.config;
            field->set(next, value);
            result.config = std::move(next);
        } catch (const std::invalid_argument& e) {
            result.error = where + e.what();
            return result;
        }
    }
    return result;
}

void TovrenConfig::RuntimeInit() {
    auto text = Resources::LoadText("tovren-service");
    if (!text || text->empty())
        return;
    TovrenConfigLoadResult loaded = Load(*text);
    // The record is taken over even when an error is set. Only config is moved from, so error can
    // still be read below.
    CONFIG = std::move(loaded.config);
    if (loaded.error)
        Debug::LogError("TovrenConfig: " + *loaded.error);
}

nlohmann::ordered_json TovrenConfig::ToJson() const {
    // A list of pairs that each begin with a string becomes a JSON object, and ordered_json keeps
    // the pairs in the order written here.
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
