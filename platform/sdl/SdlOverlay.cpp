/*
 * Keeps the state of a full-screen ad and a banner, and decides which presses they take. Update
 * only runs the countdown down; the ad stays up until CloseFullScreen, which reports whether the
 * countdown had finished.
 */
#include "platform/sdl/SdlOverlay.h"

#include <cmath>
#include <memory>

#include "platform/ads/AdNetworkSimulator.h"
#include "platform/ads/MediationSdk.h"

void SdlOverlay::ShowFullScreen(std::string title, double seconds, std::function<void(bool)> onClosed) {
    if (fullScreen_)
        CloseFullScreen();
    fullScreen_ = true;
    title_ = std::move(title);
    // Zero or negative seconds count as already watched.
    remaining_ = seconds > 0 ? seconds : 0;
    onClosed_ = std::move(onClosed);
}

void SdlOverlay::CloseFullScreen() {
    if (!fullScreen_)
        return;
    fullScreen_ = false;
    // Taken out first: the callback may show the next ad.
    auto done = std::move(onClosed_);
    onClosed_ = nullptr;
    // Read before the callback runs, since a new ad would reset remaining_.
    bool watched = remaining_ <= 0;
    if (done)
        done(watched);
}

std::string SdlOverlay::CountdownText() const {
    if (!fullScreen_ || remaining_ <= 0)
        return {};
    // Rounded up, so 4.2 reads 5 and 1 stays until the time is gone.
    return std::to_string(static_cast<int>(std::ceil(remaining_)));
}

void SdlOverlay::ShowBanner(std::string text) {
    banner_ = true;
    bannerText_ = std::move(text);
}

void SdlOverlay::Update(double unscaledSeconds) {
    if (fullScreen_ && remaining_ > 0)
        remaining_ = std::max(0.0, remaining_ - std::max(0.0, unscaledSeconds));
}

bool SdlOverlay::PointerDown(Vector2 p) {
    if (fullScreen_) {
        // The button works during the countdown too, and the callback then gets false.
        if (CloseButton().Contains(p))
            CloseFullScreen();
        return true;
    }
    return banner_ && Banner().Contains(p);
}

void SdlOverlay::FollowSimulatedBanner(const std::vector<std::string>& adUnits) {
    auto sim = std::dynamic_pointer_cast<AdNetworkSimulator>(MediationSdk::CurrentShared());
    bool visible = false;
    if (sim)
        for (const std::string& id : adUnits) visible = visible || (!id.empty() && sim->IsBannerVisible(id));
    // Acts only on a change, so a banner already up keeps its text.
    if (visible && !banner_)
        ShowBanner("Ad: banner from the simulated network");
    else if (!visible && banner_)
        HideBanner();
}
