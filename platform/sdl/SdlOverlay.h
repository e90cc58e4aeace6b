#pragma once
// What the simulated ads put over the game: a full-screen ad with a countdown and a close
// button, and a banner strip along the bottom. The ad layer drives it (show, close, update each
// frame); the renderer draws it above everything, and the window gives it pointer presses first.
//
//   overlay.ShowFullScreen("Rewarded ad", 5.0, [](bool watched) { ... });
//   overlay.ShowBanner("Banner ad");
//
// Geometry is in canvas units (1080 x 1920, origin bottom-left), like the UI, and holds on to the
// screen's edges as the UI's anchors do: the banner along the whole bottom, the close button in
// the top right corner.

#include <functional>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ScreenFit.h"

class SdlOverlay {
public:
    struct Rect {
        Vector2 centre;
        Vector2 size;
        bool Contains(Vector2 p) const {
            return p.x >= centre.x - size.x / 2 && p.x <= centre.x + size.x / 2 &&
                   p.y >= centre.y - size.y / 2 && p.y <= centre.y + size.y / 2;
        }
    };
    static constexpr Vector2 kCanvas{1080.0f, 1920.0f};
    static Rect CloseButton(const ScreenFit& screen);
    static Rect Banner(const ScreenFit& screen);

    // A full-screen ad counting down `seconds`. `onClosed(true)` when closed after the countdown
    // ran out, `onClosed(false)` when closed early (a rewarded ad pays only the first).
    // A second show replaces the first, which is closed early.
    void ShowFullScreen(std::string title, double seconds, std::function<void(bool watchedToEnd)> onClosed);
    // Closes the full-screen ad as its close button would.
    void CloseFullScreen();
    bool fullScreenVisible() const { return fullScreen_; }
    const std::string& fullScreenTitle() const { return title_; }
    double remaining() const { return remaining_; }
    // What the countdown reads: the whole seconds left, rounded up; empty once it ran out.
    std::string CountdownText() const;

    void ShowBanner(std::string text);
    void HideBanner() { banner_ = false; }
    bool bannerVisible() const { return banner_; }
    // Shows the strip while the simulated ad network has a banner up in one of `adUnits`
    // (empty names are no unit), and hides it once none is.
    void FollowSimulatedBanner(const std::vector<std::string>& adUnits);
    const std::string& bannerText() const { return bannerText_; }

    // Real seconds since the last frame: the countdown ignores the game's time scale.
    void Update(double unscaledSeconds);
    // A press at a canvas point of `screen`. True when the overlay took it (the game must not
    // see it): everything under a full-screen ad, and the banner strip.
    bool PointerDown(Vector2 canvasPoint, const ScreenFit& screen);

private:
    bool fullScreen_ = false;
    std::string title_;
    double remaining_ = 0;
    std::function<void(bool)> onClosed_;
    bool banner_ = false;
    std::string bannerText_;
};
