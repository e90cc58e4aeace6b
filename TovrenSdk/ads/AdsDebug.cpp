/*
 * Answers show requests without an ad: each one logs a line and runs its completion before
 * returning, while showing or hiding a banner only logs.
 */
#include "TovrenSdk/ads/AdsDebug.h"

#include "platform/Debug.h"

namespace Tovren {

void AdsDebug::ConstructPaidCallback(std::function<void(int64_t, std::string)>) {}

void AdsDebug::ConstructBannerLoadedCallback(std::function<void()>) {}

// The completion runs inside this call, so the caller's own state must be ready beforehand; an
// empty one is skipped.
void AdsDebug::ShowAppOpen(std::function<void()> onClosed) {
    Debug::Log("Ads: Show app open called");
    if (onClosed)
        onClosed();
}

void AdsDebug::ShowInterstitial(std::function<void()> onClosed) {
    Debug::Log("Ads: Show interstitial called");
    if (onClosed)
        onClosed();
}

void AdsDebug::ShowRewarded(std::function<void(bool)> onRewarded) {
    Debug::Log("Ads: Show reward called");
    if (onRewarded)
        onRewarded(true);
}

void AdsDebug::SetBannerPosition(AdsBannerPosition) {}

void AdsDebug::ShowBanner() {
    Debug::Log("Ads: Show banner called");
}

void AdsDebug::HideBanner() {
    Debug::Log("Ads: Hide banner called");
}

}  // namespace Tovren
