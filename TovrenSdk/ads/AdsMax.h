#pragma once
// The adapter over the ad mediation SDK. It starts the SDK with the build's key, keeps one
// interstitial, one rewarded and one app-open ad loaded (failed loads retry after 2, 4, 8 ... 64
// seconds of unscaled time, one pending retry per format), creates the banners, turns the SDK's
// show and close events into the facade's one-shot completions, and reports every paid
// impression to analytics ("ad_impression") and to attribution (an ad-revenue record).
//
// An ad that fails to display ends its show request: the interstitial completion runs, the
// rewarded completion runs with false. A completion is dropped once it has run, so a second
// close event from the SDK cannot call a caller twice. A request made while an ad of its format
// is still open is answered at once (rewarded: false) and shows nothing, so the open one keeps
// its completion; so is one made before the SDK has started, when nothing would hear its end.
//
// The SDK's events arrive on the main thread; everything here runs there. Destroying the
// adapter unsubscribes it from the SDK and cancels its pending retries.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TovrenSdk/ads/IAdsManager.h"
#include "platform/Tween.h"
#include "platform/ads/MediationSdk.h"

namespace Tovren {

class AdsMax : public IAdsManager {
public:
    // Starts the current mediation SDK (MediationSdk::Current()).
    AdsMax();
    // Starts `sdk`.
    explicit AdsMax(std::shared_ptr<MediationSdk> sdk);
    ~AdsMax() override;
    AdsMax(const AdsMax&) = delete;
    AdsMax& operator=(const AdsMax&) = delete;

    // ---- IAdsManager ----
    void ConstructPaidCallback(std::function<void(int64_t, std::string)> onPaid) override;
    void ConstructBannerLoadedCallback(std::function<void()> onLoaded) override;
    void ShowAppOpen(std::function<void()> onClosed) override;
    void ShowInterstitial(std::function<void()> onClosed) override;
    void ShowRewarded(std::function<void(bool)> onRewarded) override;
    void SetBannerPosition(AdsBannerPosition position) override;
    void ShowBanner() override;
    void HideBanner() override;
    bool IsRewardedReady() override;
    bool IsInterstitialReady() override;
    std::pair<float, float> GetBannerSize() override;

    // The delay before the next reload after `attempt` consecutive failures: 2^min(6, attempt).
    static double RetryDelay(int attempt);

    // ---- state, for tools and tests ----
    int _interstitialRetryAttempt = 0;
    int _rewardedRetryAttempt = 0;
    std::string _bannerID;
    Tween _tweenInterstitial;
    Tween _tweenRewardedVideo;
    bool _rewarded = false;
    std::function<void()> _onInterstitialClosed;
    std::function<void(bool)> _onRewardedClosed;
    std::function<void()> _onBannerLoaded;
    bool hasTopBanner = false;
    bool hasBottomBanner = false;
    std::function<void()> actionAppOpenClose;

private:
    void OnSdkInitialized();
    // After a failed load of `format`: counts the failure and loads again after RetryDelay.
    void ReloadLater(const char* format, int& attempt, Tween& retry, void (AdsMax::*load)(),
                     const MediationErrorInfo& error);
    void LoadInterstitial();
    void LoadRewardedAd();
    void OnInterstitialLoaded(const MediationAdInfo& info);
    void OnInterstitialLoadFailed(const std::string& adUnitId, const MediationErrorInfo& error);
    void OnInterstitialDisplayFailed(const MediationAdInfo& info, const MediationErrorInfo& error);
    void OnInterstitialHidden(const MediationAdInfo& info);
    void OnRewardedLoaded(const MediationAdInfo& info);
    void OnRewardedLoadFailed(const std::string& adUnitId, const MediationErrorInfo& error);
    void OnRewardedDisplayFailed(const MediationAdInfo& info, const MediationErrorInfo& error);
    void OnRewardedDisplayed(const MediationAdInfo& info);
    void OnRewardedClicked(const MediationAdInfo& info);
    void OnRewardedHidden(const MediationAdInfo& info);
    void OnRewardReceived(const MediationReward& reward, const MediationAdInfo& info);
    void OnBannerLoaded(const MediationAdInfo& info);
    void OnBannerLoadFailed(const std::string& adUnitId, const MediationErrorInfo& error);
    void OnBannerClicked(const MediationAdInfo& info);
    void OnAppOpenHidden(const MediationAdInfo& info);
    void OnAdRevenuePaidEvent(const MediationAdInfo& info);
    void LogAdRevenueMax(const MediationAdInfo& info);
    // Each runs the pending completion once, and says whether the adapter still exists after it.
    bool FinishInterstitial();
    bool FinishRewarded(bool rewarded);
    bool FinishAppOpen();

    // Subscribes `handler` and remembers how to unsubscribe it.
    template <class Event, class Handler>
    void Subscribe(Event& event, Handler handler);

    std::shared_ptr<MediationSdk> sdk_;
    bool sdkInitialized_ = false;  // the SDK may report its start more than once
    std::vector<std::function<void()>> unsubscribe_;
    // Cleared when the adapter goes away: a caller's completion may replace the adapter (a new
    // InitAds), and the handler that called it must not touch this one afterwards.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Tovren
