#pragma once
// An adapter that shows no ads: each request is written to the log and completes at once, as
// if the ad had been watched to the end. Every ad reads as ready.

#include "TovrenSdk/ads/IAdsManager.h"

namespace Tovren {

class AdsDebug : public IAdsManager {
public:
    void ConstructPaidCallback(std::function<void(int64_t, std::string)> onPaid) override;
    void ConstructBannerLoadedCallback(std::function<void()> onLoaded) override;
    // There is no app-open ad to show: logs and completes, so the resume watcher that asks for
    // one on every return to the foreground is answered and nothing fails.
    void ShowAppOpen(std::function<void()> onClosed) override;
    void ShowInterstitial(std::function<void()> onClosed) override;
    void ShowRewarded(std::function<void(bool)> onRewarded) override;
    void SetBannerPosition(AdsBannerPosition position) override;
    void ShowBanner() override;
    void HideBanner() override;
    bool IsRewardedReady() override { return true; }
    bool IsInterstitialReady() override { return true; }
    std::pair<float, float> GetBannerSize() override { return {0.0f, 0.0f}; }
};

}  // namespace Tovren
