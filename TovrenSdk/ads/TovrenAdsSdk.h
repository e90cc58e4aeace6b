#pragma once
// The only door through which the game asks for ads. It owns the ad network adapter, decides
// whether an interstitial, banner or app-open ad may show now (time since install, the gap
// since the last full-screen ad, the remove-ads switch and the build's freeAds switch), logs
// ad events through TovrenSdk::LogAds and calls the caller back exactly once, on the main
// thread, when a request is over.
//
// Seconds since install is whole wall-clock seconds as a 32-bit float minus the install time
// (a 32-bit float too): both are near 1.7e9, where floats step by 128 s, so the difference moves
// in steps of 128 s and the time rules open between 0 and 128 s after install. That is the
// documented behaviour and is kept.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "TovrenSdk/KeyValues.h"
#include "TovrenSdk/ads/AdsBannerPosition.h"
#include "TovrenSdk/ads/IAdsManager.h"

namespace Tovren {

class TovrenAdsSdk {
public:
    // The installed adapter; none before InitAds.
    static std::shared_ptr<IAdsManager> s_adsManager;
    static std::chrono::system_clock::time_point s_gameFirstOpenTime;
    // Unscaled time of the last full-screen ad starting or closing.
    static float s_lastTimeShowInter;
    static bool s_isBannerLoaded;
    static bool _isRemoveAds;

    // What InitAds installs; an AdsMax over the current mediation SDK unless a build or a test
    // chooses another (an AdsDebug, say). Empty puts the default back.
    static void SetAdapterFactory(std::function<std::shared_ptr<IAdsManager>()> factory);

    // Installs a new adapter and a new app-open watcher (object "TovrenAppOpen").
    static void InitAds();
    // Puts `adapter` in place of the installed one, with no watcher: for tests and tools that
    // script the ad network and start no SDK.
    static void InstallAdapter(std::shared_ptr<IAdsManager> adapter);
    static void SetRemoveAds(bool removeAds);

    static void ShowAppOpen(std::function<void()> actionComplete = nullptr);
    static void ShowRewarded(std::function<void(bool)> onReward, const std::string& placement,
                             const KeyValues& parameters);
    // True when an interstitial is shown, or when freeAds is on. `onClosed` runs once either way.
    static bool ShowInterstitial(std::function<void()> onClosed, const std::string& placement,
                                 const KeyValues& parameters);
    static bool IsInterstitialOKToShow();
    static bool IsRewardedReady();
    static bool IsInterstitialReady();

    static void ShowBanner(AdsBannerPosition position);
    static bool IsBannerOKToShow();
    static void HideBanner();
    static void SetBannerPosition(AdsBannerPosition position);
    static std::pair<float, float> GetBannerSize();
    static bool IsBannerLoaded() { return s_isBannerLoaded; }

    // Whole seconds since install in 32-bit float arithmetic (see above).
    static float SecondsSinceInstall();

private:
    friend struct SdkState;
    // No adapter, default fields and factory (SdkState::Reset resets the whole SDK).
    static void ResetState();

    // The adapter, or none with an error in the log: the game must have started the SDK first.
    static IAdsManager* Adapter(const char* operation);
};

}  // namespace Tovren
