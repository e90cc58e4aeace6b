#pragma once
// The ad network adapter behind TovrenAdsSdk. The facade decides whether an ad may show; the
// adapter shows it and reports when it is over. Completions run on the main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "TovrenSdk/ads/AdsBannerPosition.h"

namespace Tovren {

class IAdsManager {
public:
    virtual ~IAdsManager() = default;

    // A paid-impression callback (micros and currency).
    virtual void ConstructPaidCallback(std::function<void(int64_t, std::string)> onPaid) = 0;
    virtual void ConstructBannerLoadedCallback(std::function<void()> onLoaded) = 0;
    // Shows an app-open ad; `onClosed` (may be empty) when it closes.
    virtual void ShowAppOpen(std::function<void()> onClosed) = 0;
    // Shows an interstitial; `onClosed` (may be empty) once when it is over.
    virtual void ShowInterstitial(std::function<void()> onClosed) = 0;
    // Shows a rewarded ad; `onRewarded(earned)` (may be empty) once when it is over.
    virtual void ShowRewarded(std::function<void(bool)> onRewarded) = 0;
    // Chooses where the next banner shows.
    virtual void SetBannerPosition(AdsBannerPosition position) = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual bool IsRewardedReady() = 0;
    virtual bool IsInterstitialReady() = 0;
    // Width and height in the ad network's banner units.
    virtual std::pair<float, float> GetBannerSize() = 0;
};

}  // namespace Tovren
