/*
 * Decides whether an ad may show and passes allowed requests to the one adapter held in
 * s_adsManager. Interstitials, banners and app-open ads are held back by the time since install,
 * and interstitials also by a gap that both they and rewarded ads restart. A show request that is
 * refused runs its completion before returning; an accepted one leaves that to the adapter,
 * through a wrapper that lets it run once. InitAds or InstallAdapter must come first: without an
 * adapter, requests show nothing.
 */
#include "TovrenSdk/ads/TovrenAdsSdk.h"

#include <memory>

#include "TovrenSdk/AppUtils.h"
#include "TovrenSdk/RemoteConfig.h"
#include "TovrenSdk/TextValues.h"
#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/TovrenSdk.h"
#include "TovrenSdk/ads/AdsMax.h"
#include "TovrenSdk/ads/TovrenAppOpenManager.h"
#include "platform/Debug.h"
#include "platform/Object.h"
#include "platform/World.h"

namespace Tovren {

std::shared_ptr<IAdsManager> TovrenAdsSdk::s_adsManager;
std::chrono::system_clock::time_point TovrenAdsSdk::s_gameFirstOpenTime{};
float TovrenAdsSdk::s_lastTimeShowInter = -1000.0f;
bool TovrenAdsSdk::s_isBannerLoaded = false;
bool TovrenAdsSdk::_isRemoveAds = false;

namespace {

// A function-local static is built on first use, so a factory can be set even during another
// file's static initialisation.
std::function<std::shared_ptr<IAdsManager>()>& Factory() {
    static std::function<std::shared_ptr<IAdsManager>()> factory;
    return factory;
}

// Wraps a completion so that it runs at most once, whatever the adapter does.
template <class... Args>
std::function<void(Args...)> Once(std::function<void(Args...)> callback) {
    // Copies of the returned function share this slot, so a call through one of them uses up the
    // completion for all. An empty callback gives a wrapper that can still be called and does
    // nothing.
    auto slot = std::make_shared<std::function<void(Args...)>>(std::move(callback));
    return [slot](Args... args) {
        if (!*slot)
            return;
        // Moved out and cleared before the call: a completion that triggers itself again finds the
        // slot empty, and its captures live until it returns.
        auto call = std::move(*slot);
        *slot = nullptr;
        call(args...);
    };
}

}  // namespace

// Takes effect at the next InitAds; the adapter in place stays. An empty factory brings back
// AdsMax.
void TovrenAdsSdk::SetAdapterFactory(std::function<std::shared_ptr<IAdsManager>()> factory) {
    Factory() = std::move(factory);
}

void TovrenAdsSdk::InitAds() {
    s_adsManager = Factory() ? Factory()() : std::make_shared<AdsMax>();
    GameObject* watcher = GameObject::Create("TovrenAppOpen");
    watcher->AddComponent<TovrenAppOpenManager>();
}

// Unlike InitAds, this creates no app-open watcher.
void TovrenAdsSdk::InstallAdapter(std::shared_ptr<IAdsManager> adapter) {
    s_adsManager = std::move(adapter);
}

// Only sets the flag: a banner already on screen stays until HideBanner. Rewarded ads ignore it.
void TovrenAdsSdk::SetRemoveAds(bool removeAds) {
    _isRemoveAds = removeAds;
}

float TovrenAdsSdk::SecondsSinceInstall() {
    // In float, as the install time is kept: near 1.7e9 s a float steps by 128 s, so the install
    // rules see time since install move in steps of 128 s.
    const float now = static_cast<float>(AppUtils::CurrentTimeSeconds());
    // timeInstall must be set before this is asked; were it 0, the result would be the whole time
    // since 1970 and the install rules would pass.
    return now - TovrenSdk::timeInstall;
}

// The pointer is borrowed from s_adsManager and is null before InitAds, so callers test it. Don't
// keep it for a completion, which may run after the adapter was replaced.
IAdsManager* TovrenAdsSdk::Adapter(const char* operation) {
    if (!s_adsManager)
        Debug::LogError(std::string("TovrenAdsSdk.") + operation + " called before InitAds");
    return s_adsManager.get();
}

bool TovrenAdsSdk::IsInterstitialOKToShow() {
    if (SecondsSinceInstall() < RemoteConfig::CONFIG.timeStartToShowInterstitial)
        return false;
    const float gap = Time::unscaledTime() - s_lastTimeShowInter;
    if (gap >= RemoteConfig::CONFIG.timeBetweenShowInterstitial)
        return true;
    Debug::Log("Interstitial not show: Time diff to last interstitial show time is not enough " +
               TextValues::FloatText(gap) + "s");
    return false;
}

// True when an ad was started or freeAds is on; on false, onClosed has already run.
bool TovrenAdsSdk::ShowInterstitial(std::function<void()> onClosed, const std::string& placement,
                                    const KeyValues& parameters) {
    auto done = Once(std::move(onClosed));
    if (TovrenConfig::CONFIG.freeAds) {
        done();
        return true;
    }
    IAdsManager* adapter = nullptr;
    // The adapter is asked for last, so a missing one is logged as an error only when the rules
    // would have let the ad show.
    if (!_isRemoveAds && IsInterstitialOKToShow() && (adapter = Adapter("ShowInterstitial")) &&
        adapter->IsInterstitialReady()) {
        TovrenSdk::LogAds(GameLoggerAdsType::INTERSTITIAL, GameLoggerAdsState::SHOW, placement, parameters);
        // The gap counts from the start and again from the close, so a long ad cannot let the
        // next one in the moment it ends.
        s_lastTimeShowInter = Time::unscaledTime();
        // With a gap setting of 60, an ad started at 100 and closed at 130 holds back later
        // requests until 190, not 160.
        adapter->ShowInterstitial([done] {
            done();
            s_lastTimeShowInter = Time::unscaledTime();
        });
        return true;
    }
    done();
    return false;
}

// Neither remove-ads, install age nor the gap applies here. With freeAds the reward is granted at
// once, without an ad or a log event.
void TovrenAdsSdk::ShowRewarded(std::function<void(bool)> onReward, const std::string& placement,
                                const KeyValues& parameters) {
    auto done = Once(std::move(onReward));
    if (TovrenConfig::CONFIG.freeAds) {
        done(true);
        return;
    }
    IAdsManager* adapter = Adapter("ShowRewarded");
    if (adapter && adapter->IsRewardedReady()) {
        TovrenSdk::LogAds(GameLoggerAdsType::REWARDED, GameLoggerAdsState::SHOW, placement, parameters);
        // A rewarded video holds back the next interstitial just as an interstitial does.
        s_lastTimeShowInter = Time::unscaledTime();
        // placement and parameters are captured by value because the caller's references may be
        // gone when the ad ends.
        adapter->ShowRewarded([done, placement, parameters](bool success) {
            TovrenSdk::LogAds(GameLoggerAdsType::REWARDED,
                              success ? GameLoggerAdsState::COMPLETE : GameLoggerAdsState::FAIL, placement,
                              parameters);
            done(success);
            s_lastTimeShowInter = Time::unscaledTime();
        });
        return;
    }
    done(false);
}

bool TovrenAdsSdk::IsRewardedReady() {
    IAdsManager* adapter = Adapter("IsRewardedReady");
    return adapter && adapter->IsRewardedReady();
}

// Reports the adapter's state alone: true does not mean ShowInterstitial will pass the remove-ads,
// install and gap rules.
bool TovrenAdsSdk::IsInterstitialReady() {
    IAdsManager* adapter = Adapter("IsInterstitialReady");
    return adapter && adapter->IsInterstitialReady();
}

bool TovrenAdsSdk::IsBannerOKToShow() {
    if (_isRemoveAds)
        return false;
    return SecondsSinceInstall() >= RemoteConfig::CONFIG.timeStartToShowBanner;
}

void TovrenAdsSdk::ShowBanner(AdsBannerPosition position) {
    if (TovrenConfig::CONFIG.freeAds || !IsBannerOKToShow())
        return;
    if (IAdsManager* adapter = Adapter("ShowBanner")) {
        // The position goes first, since it applies to the next banner shown.
        adapter->SetBannerPosition(position);
        adapter->ShowBanner();
    }
}

void TovrenAdsSdk::HideBanner() {
    if (IAdsManager* adapter = Adapter("HideBanner"))
        adapter->HideBanner();
}

void TovrenAdsSdk::SetBannerPosition(AdsBannerPosition position) {
    if (IAdsManager* adapter = Adapter("SetBannerPosition"))
        adapter->SetBannerPosition(position);
}

std::pair<float, float> TovrenAdsSdk::GetBannerSize() {
    IAdsManager* adapter = Adapter("GetBannerSize");
    return adapter ? adapter->GetBannerSize() : std::pair<float, float>{0.0f, 0.0f};
}

// Tests s_adsManager directly, so a missing adapter completes the request without logging an
// error.
void TovrenAdsSdk::ShowAppOpen(std::function<void()> actionComplete) {
    auto done = Once(std::move(actionComplete));
    if (SecondsSinceInstall() < RemoteConfig::CONFIG.timeStartToShowAppOpen) {
        done();
        return;
    }
    // Without an adapter there is no ad to wait for; the caller still hears the end.
    if (s_adsManager)
        s_adsManager->ShowAppOpen(done);
    else
        done();
}

void TovrenAdsSdk::ResetState() {
    s_adsManager.reset();
    s_gameFirstOpenTime = {};
    s_lastTimeShowInter = -1000.0f;  // far enough back that the first interstitial is not held back
    s_isBannerLoaded = false;
    _isRemoveAds = false;
    Factory() = nullptr;
}

}  // namespace Tovren
