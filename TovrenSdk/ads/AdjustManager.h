#pragma once
// Starts the attribution service and sends it the SDK's events: interstitial shown, rewarded
// shown, rewarded completed and purchase revenue. The tokens come from TovrenConfig::CONFIG.

#include <string>

namespace Tovren {

class AdjustManager {
public:
    // Logs "InitAdjust" and starts the service. Throws std::runtime_error when the app token or
    // one of the three ad event tokens is empty (the purchase token may be empty).
    static void Init();
    static void ShowInterstitial();
    static void ShowRewarded();
    static void CompleteRewarded();
    static void LogIAPRevenue(double localizedPrice, const std::string& isoCurrencyCode);
};

}  // namespace Tovren
