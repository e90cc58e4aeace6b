/*
 * Carries ads between the mediation SDK and the callers, with one pending completion per
 * full-screen format. Construction hooks the start and revenue events and starts the SDK;
 * OnSdkInitialized then hooks the events of each format, loads the first ads and creates the
 * banners. A show request stores its completion, and the SDK's hidden or display-failed event runs
 * it through a Finish method; interstitial and rewarded then load their next ad. A filled
 * completion member is also the sign that an ad is open, so each path that ends a show must empty
 * it.
 */
#include "TovrenSdk/ads/AdsMax.h"

#include <cmath>
#include <exception>
#include <utility>

#include "TovrenSdk/TextValues.h"
#include "TovrenSdk/TovrenConfig.h"
#include "platform/Debug.h"
#include "platform/services/Services.h"

namespace Tovren {

namespace {

const TovrenConfig& Config() {
    return TovrenConfig::CONFIG;
}

// A caller's completion must not stop the ad cycle: what it throws is logged and the adapter
// goes on (loading the next ad).
template <class F, class... Args>
void RunCompletion(const char* what, F& callback, Args... args) {
    if (!callback)
        return;
    // Moved out and cleared before the call, so a completion may itself ask for another show and
    // find the slot free. The reference is not used after the call, because the adapter that owns
    // the slot may be gone by then.
    auto call = std::move(callback);
    callback = nullptr;
    try {
        call(args...);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("MAX: ") + what + " completion failed: " + e.what());
    }
}

// The completion of a show that is under way; never empty, so that a request arriving while
// it is open can tell (and is answered at once instead of taking its place).
template <class... Args>
std::function<void(Args...)> Pending(std::function<void(Args...)> callback) {
    if (callback)
        return callback;
    return [](Args...) {};
}

}  // namespace

AdsMax::AdsMax() : AdsMax(MediationSdk::CurrentShared()) {}

AdsMax::AdsMax(std::shared_ptr<MediationSdk> sdk) : sdk_(std::move(sdk)) {
    // Fixed here from the configuration; OnSdkInitialized tests these flags before it creates,
    // colors or hides a banner, so those calls never get an empty unit id.
    hasTopBanner = !Config().maxBannerTop.empty();
    hasBottomBanner = !Config().maxBannerBottom.empty();
    // Hooked before InitializeSdk below, so that a start reported from within that call is not
    // missed.
    Subscribe(sdk_->initialized, [this] { OnSdkInitialized(); });
    auto paid = [this](const MediationAdInfo& info) { OnAdRevenuePaidEvent(info); };
    Subscribe(sdk_->interstitial.revenuePaid, paid);
    Subscribe(sdk_->rewarded.revenuePaid, paid);
    Subscribe(sdk_->banner.revenuePaid, paid);
    Subscribe(sdk_->appOpen.revenuePaid, paid);
    sdk_->SetSdkKey(Config().maxSdkKey);
    sdk_->InitializeSdk();
}

AdsMax::~AdsMax() {
    *alive_ = false;
    // The pending retries capture this, so they must be cancelled before the members go.
    _tweenInterstitial.Kill();
    _tweenRewardedVideo.Kill();
    for (auto& off : unsubscribe_) off();
}

// The stored lambda refers to the event in place, so the event must still exist when the lambda
// runs. The destructor body runs the whole list while sdk_ is still held, since members are
// released only after it.
template <class Event, class Handler>
void AdsMax::Subscribe(Event& event, Handler handler) {
    int id = event.Add(std::move(handler));
    unsubscribe_.push_back([&event, id] { event.Remove(id); });
}

// Doubles up to a ceiling: attempt 1 gives 2 seconds, 3 gives 8, 6 gives 64, and 7 or more stays
// at 64.
double AdsMax::RetryDelay(int attempt) {
    return std::pow(2.0, std::min(6, attempt));
}

void AdsMax::OnSdkInitialized() {
    // A second start report would otherwise subscribe every handler again, so one close event
    // would be handled twice, and would create the banners again.
    if (sdkInitialized_)
        return;
    sdkInitialized_ = true;
    Debug::Log("MAX: Initialized");

    // The handlers go in before the first load, so its result cannot arrive unheard; rewarded and
    // banners below keep the same order.
    auto& inter = sdk_->interstitial;
    Subscribe(inter.loaded, [this](const MediationAdInfo& i) { OnInterstitialLoaded(i); });
    Subscribe(inter.loadFailed, [this](const std::string& id, const MediationErrorInfo& e) {
        OnInterstitialLoadFailed(id, e);
    });
    Subscribe(inter.displayFailed, [this](const MediationAdInfo& i, const MediationErrorInfo& e) {
        OnInterstitialDisplayFailed(i, e);
    });
    Subscribe(inter.hidden, [this](const MediationAdInfo& i) { OnInterstitialHidden(i); });
    LoadInterstitial();

    auto& rew = sdk_->rewarded;
    Subscribe(rew.loaded, [this](const MediationAdInfo& i) { OnRewardedLoaded(i); });
    Subscribe(rew.loadFailed,
              [this](const std::string& id, const MediationErrorInfo& e) { OnRewardedLoadFailed(id, e); });
    Subscribe(rew.displayFailed, [this](const MediationAdInfo& i, const MediationErrorInfo& e) {
        OnRewardedDisplayFailed(i, e);
    });
    Subscribe(rew.displayed, [this](const MediationAdInfo& i) { OnRewardedDisplayed(i); });
    Subscribe(rew.clicked, [this](const MediationAdInfo& i) { OnRewardedClicked(i); });
    Subscribe(rew.hidden, [this](const MediationAdInfo& i) { OnRewardedHidden(i); });
    Subscribe(rew.rewardReceived,
              [this](const MediationReward& r, const MediationAdInfo& i) { OnRewardReceived(r, i); });
    LoadRewardedAd();

    auto& ban = sdk_->banner;
    Subscribe(ban.loaded, [this](const MediationAdInfo& i) { OnBannerLoaded(i); });
    Subscribe(ban.loadFailed,
              [this](const std::string& id, const MediationErrorInfo& e) { OnBannerLoadFailed(id, e); });
    Subscribe(ban.clicked, [this](const MediationAdInfo& i) { OnBannerClicked(i); });
    const std::string bottom = Config().maxBannerBottom;
    const std::string top = Config().maxBannerTop;
    if (hasBottomBanner)
        sdk_->CreateBanner(bottom, MediationBannerPosition::BottomCenter);
    if (hasTopBanner)
        sdk_->CreateBanner(top, MediationBannerPosition::TopCenter);
    const MediationColor clear{0, 0, 0, 0};
    if (hasBottomBanner)
        sdk_->SetBannerBackgroundColor(bottom, clear);
    if (hasTopBanner)
        sdk_->SetBannerBackgroundColor(top, clear);
    // ShowBanner and HideBanner act on the bottom banner until SetBannerPosition picks the other.
    _bannerID = bottom;
    if (hasBottomBanner)
        sdk_->HideBanner(bottom);
    if (hasTopBanner)
        sdk_->HideBanner(top);

    const std::string appOpen = Config().maxAppOpen;
    if (!appOpen.empty()) {
        sdk_->LoadAppOpenAd(appOpen);
        Subscribe(sdk_->appOpen.hidden, [this](const MediationAdInfo& i) { OnAppOpenHidden(i); });
        Subscribe(sdk_->appOpen.displayFailed, [this](const MediationAdInfo&, const MediationErrorInfo& e) {
            Debug::Log(std::string("MAX: AppOpen failed to display with error code ") + ToString(e.code));
            FinishAppOpen();
        });
    }
}

// The counter and the tween are the format's own members, changed in place, so interstitial and
// rewarded back off independently. The counter rises before the delay is worked out: the first
// failure after a good load waits 2 seconds, a third in a row 8. A successful load sets it back to
// 0.
void AdsMax::ReloadLater(const char* format, int& attempt, Tween& retry, void (AdsMax::*load)(),
                         const MediationErrorInfo& error) {
    ++attempt;
    const double delay = RetryDelay(attempt);
    Debug::Log(std::string("MAX: ") + format + " load failed with error code " + ToString(error.code) +
               "\nRetrying in " + TextValues::DoubleText(delay) + "s...");
    // One retry waits per format; on unscaled time, so a paused game still gets its ads back.
    retry.Kill();
    retry = Tweens::DelayedCall(
        static_cast<float>(delay), [this, load] { (this->*load)(); }, true);
}

// ---------------------------------------------------------------- interstitial

void AdsMax::LoadInterstitial() {
    Debug::Log("MAX: Interstitial is loading...");
    sdk_->LoadInterstitial(Config().maxInterstitial);
}

void AdsMax::OnInterstitialLoaded(const MediationAdInfo&) {
    Debug::Log("MAX: Interstitial is loaded");
    _interstitialRetryAttempt = 0;
}

void AdsMax::OnInterstitialLoadFailed(const std::string&, const MediationErrorInfo& error) {
    ReloadLater("Interstital", _interstitialRetryAttempt, _tweenInterstitial, &AdsMax::LoadInterstitial,
                error);
}

void AdsMax::OnInterstitialDisplayFailed(const MediationAdInfo&, const MediationErrorInfo& error) {
    Debug::Log(std::string("MAX: Interstitial failed to display with error code ") + ToString(error.code));
    // An ad that never appeared must still empty the slot, or every later ShowInterstitial would
    // be answered as already showing.
    if (!FinishInterstitial())
        return;
    LoadInterstitial();
}

void AdsMax::OnInterstitialHidden(const MediationAdInfo&) {
    Debug::Log("MAX: Interstitial dismissed");
    // False means the completion destroyed this adapter, so even the load below would touch a dead
    // object. The load comes after the completion, once the caller has been answered.
    if (!FinishInterstitial())
        return;
    LoadInterstitial();
}

// Holds its own reference to the shared flag, so the flag can still be read after the completion
// has destroyed the adapter and its alive_ member.
bool AdsMax::FinishInterstitial() {
    auto alive = alive_;
    RunCompletion("Interstitial", _onInterstitialClosed);
    return *alive;
}

// ---------------------------------------------------------------- rewarded

void AdsMax::LoadRewardedAd() {
    Debug::Log("MAX: Rewarded video is loading...");
    sdk_->LoadRewardedAd(Config().maxRewarded);
}

void AdsMax::OnRewardedLoaded(const MediationAdInfo&) {
    Debug::Log("MAX: Rewarded Video is loaded");
    _rewardedRetryAttempt = 0;
}

void AdsMax::OnRewardedLoadFailed(const std::string&, const MediationErrorInfo& error) {
    ReloadLater("Rewarded Video", _rewardedRetryAttempt, _tweenRewardedVideo, &AdsMax::LoadRewardedAd, error);
}

void AdsMax::OnRewardedDisplayFailed(const MediationAdInfo&, const MediationErrorInfo& error) {
    Debug::Log(std::string("MAX: Rewarded Video failed to display with error code: ") + ToString(error.code));
    // The caller gets false whatever _rewarded holds, since the ad was not shown.
    if (!FinishRewarded(false))
        return;
    LoadRewardedAd();
}

void AdsMax::OnRewardedDisplayed(const MediationAdInfo&) {
    Debug::Log("MAX: Rewarded Video displayed");
}

void AdsMax::OnRewardedClicked(const MediationAdInfo&) {
    Debug::Log("MAX: Rewarded video clicked");
}

void AdsMax::OnRewardedHidden(const MediationAdInfo&) {
    Debug::Log("MAX: Rewarded Video dismissed");
    // True only if a reward event came after this show was accepted: reward then hidden gives
    // true, hidden alone gives false.
    if (!FinishRewarded(_rewarded))
        return;
    LoadRewardedAd();
}

// Only notes the reward; the caller hears of it from OnRewardedHidden, once the ad has closed.
void AdsMax::OnRewardReceived(const MediationReward&, const MediationAdInfo&) {
    Debug::Log("Rewarded Video received reward");
    _rewarded = true;
}

bool AdsMax::FinishRewarded(bool rewarded) {
    auto alive = alive_;
    RunCompletion("Rewarded", _onRewardedClosed, rewarded);
    return *alive;
}

// ---------------------------------------------------------------- banners and app-open

void AdsMax::OnBannerLoaded(const MediationAdInfo&) {
    Debug::Log("MAX: Banner loaded");
    // Unlike the show completions, this callback stays in place and runs on each banner load, for
    // the top and the bottom unit alike.
    if (!_onBannerLoaded)
        return;
    try {
        _onBannerLoaded();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("MAX: Banner loaded callback failed: ") + e.what());
    }
}

// Only logged; ReloadLater serves interstitial and rewarded loads alone.
void AdsMax::OnBannerLoadFailed(const std::string&, const MediationErrorInfo& error) {
    Debug::Log(std::string("MAX: Banner ad failed to load with error code ") + ToString(error.code));
}

void AdsMax::OnBannerClicked(const MediationAdInfo&) {
    Debug::Log("MAX: Banner ad clicked");
}

void AdsMax::OnAppOpenHidden(const MediationAdInfo&) {
    Debug::Log("MAX: AppOpen OnAdHiddenEvent");
    FinishAppOpen();
}

// The handlers that call this use no member afterwards, so they can ignore the result; one that
// does more must check it first.
bool AdsMax::FinishAppOpen() {
    auto alive = alive_;
    RunCompletion("AppOpen", actionAppOpenClose);
    return *alive;
}

// ---------------------------------------------------------------- revenue

void AdsMax::OnAdRevenuePaidEvent(const MediationAdInfo& info) {
    if (auto analytics = Services::Analytics()) {
        analytics->LogEvent("ad_impression", {
                                                 {"ad_platform", "AppLovin"},
                                                 {"ad_source", info.networkName},
                                                 {"ad_unit_name", info.adUnitId},
                                                 {"ad_format", info.placement},
                                                 {"value", info.revenue},
                                                 {"currency", "USD"},
                                             });
    }
    LogAdRevenueMax(info);
}

void AdsMax::LogAdRevenueMax(const MediationAdInfo& info) {
    AttributionAdRevenue record("applovin_max_sdk");
    record.SetRevenue(info.revenue, "USD");
    record.adRevenueNetwork = info.networkName;
    record.adRevenueUnit = info.adUnitId;
    record.adRevenuePlacement = info.placement;
    if (auto attribution = Services::Attribution())
        attribution->TrackAdRevenue(record);
}

// ---------------------------------------------------------------- IAdsManager

void AdsMax::ConstructPaidCallback(std::function<void(int64_t, std::string)>) {}

// Replaces the callback set before; an empty one turns the notice off.
void AdsMax::ConstructBannerLoadedCallback(std::function<void()> onLoaded) {
    _onBannerLoaded = std::move(onLoaded);
}

void AdsMax::ShowAppOpen(std::function<void()> onClosed) {
    const std::string unit = Config().maxAppOpen;
    if (!sdkInitialized_) {
        Debug::Log("MAX: AppOpen asked for before the SDK started");
        RunCompletion("AppOpen", onClosed);
        return;
    }
    if (actionAppOpenClose) {
        Debug::Log("MAX: AppOpen already showing");
        RunCompletion("AppOpen", onClosed);
        return;
    }
    if (sdk_->IsAppOpenAdReady(unit)) {
        // Stored before the show call, so that a close or failure reported from within it finds
        // the completion to run.
        actionAppOpenClose = Pending(std::move(onClosed));
        sdk_->ShowAppOpenAd(unit);
        return;
    }
    // The handlers that end an app-open show do not load the next ad; a request that finds none
    // ready asks for it here, for a later request to use.
    sdk_->LoadAppOpenAd(unit);
    // Nothing will close: a caller waiting for the ad is answered now.
    if (onClosed)
        onClosed();
}

void AdsMax::ShowInterstitial(std::function<void()> onClosed) {
    // Until the SDK has started nothing listens for the end of a show: answered at once.
    if (!sdkInitialized_) {
        Debug::Log("MAX: Interstitial asked for before the SDK started");
        RunCompletion("Interstitial", onClosed);
        return;
    }
    if (_onInterstitialClosed) {
        Debug::Log("MAX: Interstitial already showing");
        RunCompletion("Interstitial", onClosed);
        return;
    }
    // There is no readiness check here, unlike for app-open: the request goes to the SDK either
    // way, and the completion then waits for a hidden or display-failed event. Callers can ask
    // IsInterstitialReady first.
    _onInterstitialClosed = Pending(std::move(onClosed));
    sdk_->ShowInterstitial(Config().maxInterstitial);
}

void AdsMax::ShowRewarded(std::function<void(bool)> onRewarded) {
    if (!sdkInitialized_) {
        Debug::Log("MAX: Rewarded Video asked for before the SDK started");
        RunCompletion("Rewarded", onRewarded, false);
        return;
    }
    if (_onRewardedClosed) {
        Debug::Log("MAX: Rewarded Video already showing");
        RunCompletion("Rewarded", onRewarded, false);
        return;
    }
    _onRewardedClosed = Pending(std::move(onRewarded));
    // Cleared for each accepted show, so that a reward earned in an earlier ad does not count for
    // this one.
    _rewarded = false;
    sdk_->ShowRewardedAd(Config().maxRewarded);
}

// Positions other than Top and Bottom leave the target as it was. Only the target changes: a
// visible banner is neither moved nor hidden, so to switch, call HideBanner before this and
// ShowBanner after it.
void AdsMax::SetBannerPosition(AdsBannerPosition position) {
    if (position == AdsBannerPosition::Top)
        _bannerID = Config().maxBannerTop;
    else if (position == AdsBannerPosition::Bottom)
        _bannerID = Config().maxBannerBottom;
}

void AdsMax::ShowBanner() {
    sdk_->ShowBanner(_bannerID);
}

void AdsMax::HideBanner() {
    sdk_->HideBanner(_bannerID);
}

bool AdsMax::IsRewardedReady() {
    return sdk_->IsRewardedAdReady(Config().maxRewarded);
}

bool AdsMax::IsInterstitialReady() {
    return sdk_->IsInterstitialReady(Config().maxInterstitial);
}

// Chosen by the kind of device, not measured from a loaded banner, so it can be asked before any
// banner has loaded.
std::pair<float, float> AdsMax::GetBannerSize() {
    if (sdk_->IsTablet())
        return {728.0f, 90.0f};
    return {320.0f, 50.0f};
}

}  // namespace Tovren
