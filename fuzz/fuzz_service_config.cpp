// The "tovren-service" resource. Loading never throws (a bad line stops the loading with an
// error), and the record prints as JSON whatever bytes the values hold.
#include "TovrenSdk/TovrenConfig.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    Tovren::TovrenConfigLoadResult result = Tovren::TovrenConfig::Load(fuzz::Text(data, size));
    std::string printed =
        result.config.ToJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    fuzz::Require(!printed.empty(), "the record prints");
    return 0;
}
