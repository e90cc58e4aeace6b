// The ad network simulator's configuration file. Only std::invalid_argument may come out.
#include <stdexcept>

#include "fuzz/FuzzTarget.h"
#include "platform/ads/AdNetworkSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    try {
        AdSimulatorConfig::Parse(std::string(fuzz::Text(data, size)), "fuzz.json");
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
