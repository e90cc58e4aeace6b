// The remote configuration server's answer, as the game reads it: the body to text values, the
// values to the ad pacing record and through each typed getter's conversion. Nothing throws but
// the conversions' own std::invalid_argument, and no number is cast out of its type's range.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "TovrenSdk/RemoteConfig.h"
#include "fuzz/FuzzTarget.h"
#include "platform/services/DesktopRemoteConfigService.h"
#include "platform/services/RemoteConfigService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    std::string error;
    auto values = DesktopRemoteConfigService::ValuesFromJson(std::string(fuzz::Text(data, size)), error);
    fuzz::Require(error.size() < fuzz::kMaxLogMessage, "the error is one short line");
    std::vector<std::string> refused;
    auto config = Tovren::RemoteConfig::FromValues(values, &refused);
    fuzz::Require(
        std::isfinite(config.timeStartToShowBanner) && std::isfinite(config.timeBetweenShowInterstitial),
        "timings are finite");
    config.ToJson().dump();
    for (const auto& [key, text] : values) {
        RemoteConfigValue value(text, RemoteValueSource::Remote);
        try {
            (void)value.LongValue();
        } catch (const std::invalid_argument&) {
        }
        try {
            double d = value.DoubleValue();
            fuzz::Require(std::isfinite(d), "a double value is finite");
        } catch (const std::invalid_argument&) {
        }
        try {
            (void)value.BooleanValue();
        } catch (const std::invalid_argument&) {
        }
    }
    return 0;
}
