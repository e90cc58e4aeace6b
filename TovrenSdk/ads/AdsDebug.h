#pragma once
// An adapter that shows no ads: each request is written to the log and completes at once, as
// if the ad had been watched to the end. Every ad reads as ready.

#include "TovrenSdk/ads/IAdsManager.h"
#include "platform/Debug.h"

namespace Tovren {

class AdsDebug : public IAdsManager {
public:
    // Nothing is shown, so nothing is paid for and no banner ever loads.
    void ConstructPaidCallback(std::function<void(int64_t, std::string)>) override {}
    void ConstructBannerLoadedCallback(std::function<void()>) override {}
    // There is no app-open ad to show: logs and completes, so the resume watcher that asks for
    // one on every return to the foreground is answered and nothing fails.
    void ShowAppOpen(std::function<void()> onClosed) override { Shown("app open", onClosed); }
    void ShowInterstitial(std::function<void()> onClosed) override { Shown("interstitial", onClosed); }
    void ShowRewarded(std::function<void(bool)> onRewarded) override {
        Shown("reward", [&] {
            if (onRewarded)
                onRewarded(true);
        });
    }
    void SetBannerPosition(AdsBannerPosition) override {}
    void ShowBanner() override { Debug::Log("Ads: Show banner called"); }
    void HideBanner() override { Debug::Log("Ads: Hide banner called"); }
    bool IsRewardedReady() override { return true; }
    bool IsInterstitialReady() override { return true; }
    std::pair<float, float> GetBannerSize() override { return {0.0f, 0.0f}; }

private:
    static void Shown(const char* what, const std::function<void()>& done) {
        Debug::Log(std::string("Ads: Show ") + what + " called");
        if (done)
            done();
    }
};

}  // namespace Tovren
