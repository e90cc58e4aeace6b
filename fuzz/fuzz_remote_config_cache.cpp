// The remote configuration kept from an earlier run (remote-config.json in the data folder): any
// text gives values or a one-line reason, and the values go into a record field by field, a
// value that does not fit its field refused on its own.
#include "TovrenSdk/RemoteConfig.h"
#include "fuzz/FuzzTarget.h"
#include "platform/services/DesktopRemoteConfigService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    std::map<std::string, std::string> values;
    int64_t fetchedAt = 0;
    std::string damage =
        DesktopRemoteConfigService::ValuesFromCache(std::string(fuzz::Text(data, size)), values, fetchedAt);
    fuzz::Require(damage.size() < fuzz::kMaxLogMessage, "the reason is one short line");
    fuzz::Require(damage.empty() || values.empty(), "a damaged cache gives no values");
    std::vector<std::string> refused;
    auto config = Tovren::RemoteConfig::FromValues(values, &refused);
    for (const auto& why : refused) fuzz::Require(why.size() < fuzz::kMaxLogMessage, "a refusal is short");
    config.ToJson().dump();
    return 0;
}
