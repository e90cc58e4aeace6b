#include "platform/sdl/SdlOverlay.h"
#include "platform/Strings.h"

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

namespace {

// A rectangle laid out on the canvas from `from` to `to`, its edges held to the safe area's
// points `low` and `high` (ScreenFit::Edge), `bleed` on the sides.
SdlOverlay::Rect Held(const ScreenFit& screen, Vector2 from, Vector2 to, Vector2 low, Vector2 high,
                      bool bleedSides) {
    const Vector2 a{screen.Edge(0, from.x, low.x, bleedSides, SdlOverlay::kCanvas),
                    screen.Edge(1, from.y, low.y, false, SdlOverlay::kCanvas)};
    const Vector2 b{screen.Edge(0, to.x, high.x, bleedSides, SdlOverlay::kCanvas),
                    screen.Edge(1, to.y, high.y, false, SdlOverlay::kCanvas)};
    return {(a + b) * 0.5f, b - a};
}

}  // namespace

SdlOverlay::Rect SdlOverlay::CloseButton(const ScreenFit& screen) {
    return Held(screen, {930.0f, 1770.0f}, {1050.0f, 1890.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, false);
}

// A banner spans the screen's width on the bottom of its safe area, as a real one does.
SdlOverlay::Rect SdlOverlay::Banner(const ScreenFit& screen) {
    return Held(screen, {0.0f, 0.0f}, {1080.0f, 160.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, true);
}

bool SdlOverlay::PointerDown(Vector2 p, const ScreenFit& screen) {
    if (fullScreen_) {
        if (CloseButton(screen).Contains(p))
            CloseFullScreen();
        return true;
    }
    return banner_ && Banner(screen).Contains(p);
}

void SdlOverlay::FollowSimulatedBanner(const std::vector<std::string>& adUnits) {
    auto sim = std::dynamic_pointer_cast<AdNetworkSimulator>(MediationSdk::CurrentShared());
    bool visible = false;
    if (sim)
        for (const std::string& id : adUnits) visible = visible || (!id.empty() && sim->IsBannerVisible(id));
    if (visible && !banner_)
        ShowBanner(Strings::Get("ad.banner"));
    else if (!visible && banner_)
        HideBanner();
}
