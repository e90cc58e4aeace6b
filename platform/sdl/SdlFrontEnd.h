#pragma once
// The desktop window around a world: a resizable portrait window that the game fills whole (the
// world's screen is its drawable area, platform/ScreenFit.h says where things go), mouse and
// touch as pointer events, the world's audio through the mixer, frames paced at the target frame
// rate, pause and focus on minimise and focus loss, and quit (every save flushed) on close.
//
//   World world(options);
//   world.RequestScene("Splash");
//   SdlFrontEnd window({.width = 540, .height = 960});
//   return window.Run(world);

#include <functional>
#include <memory>
#include <string>

#include "platform/ScreenFit.h"

class World;
class SdlOverlay;
class SdlRenderer;

struct FrontEndOptions {
    int width = 540;
    int height = 960;
    std::string assetsDir;  // the build's assets folder when empty
    std::string title = "Tower Hero";
    bool audio = true;
    // What a notch or a home bar would take from the window's edges, in window coordinates;
    // none on a desktop unless given.
    ScreenInsets safeArea;
    // Called after each frame is shown (tests and tools); returning false ends the run.
    std::function<bool(World&)> afterFrame;
};

class SdlFrontEnd {
public:
    // Throws std::runtime_error naming what failed (no display, no font...).
    explicit SdlFrontEnd(FrontEndOptions options = {});
    ~SdlFrontEnd();
    SdlFrontEnd(const SdlFrontEnd&) = delete;
    SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

    // Runs frames until the window is closed or the game quits; then World::Quit() is called
    // (every save flushed). Returns the process exit code.
    int Run(World& world);
    SdlOverlay& overlay();
    SdlRenderer& renderer();
    // Seconds from construction to the first frame on screen (0 before it).
    double startupSeconds() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
