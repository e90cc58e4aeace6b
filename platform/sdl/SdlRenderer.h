#pragma once
// Draws a world's presentation models into an SDL renderer, through the walk every front end
// shares (platform/sdl/DrawWalk.h says what is drawn, where and in which order), so that any scene
// shows up without front-end work. What is particular to SDL:
// a frame is recorded before it is drawn: one that would look exactly like the last is not
// drawn at all, and the backdrop is drawn into a texture once for as long as it stays put.
// A sprite keeping its size is drawn from a texture of that exact size (copied, not resampled).

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/sdl/Viewport.h"

struct SDL_Renderer;
class World;
class SdlOverlay;

class SdlRenderer {
public:
    struct Stats {
        int sprites = 0;
        int texts = 0;
        int uiItems = 0;
        bool drawn = false;          // the target was drawn (else it still shows the last frame)
        bool backdropDrawn = false;  // the backdrop was drawn afresh
    };

    // Does not own `target`. `assetsDir` holds sprites/ (and fonts/ when the game brings one).
    // `pixelFormat` is the target's (SDL_PIXELFORMAT_*; 0: the window's). Throws
    // std::runtime_error when no font can be opened.
    SdlRenderer(SDL_Renderer* target, const std::string& assetsDir, uint32_t pixelFormat = 0);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Draws the game view into `view` and the backdrop around it. False when the frame would
    // look exactly like the one the target already shows, which is then left alone.
    bool Draw(World& world, const Viewport& view, const SdlOverlay* overlay = nullptr);
    // The target no longer shows the last frame (a window uncovered, a target redrawn by others).
    void Invalidate();
    const Stats& lastFrame() const;
    bool SpriteExists(const std::string& name);
    // Every sprite (or skin) a drawn model named that has no art, since construction. Each is
    // logged once as a warning: "missing sprite \"NAME\"".
    const std::set<std::string>& missingSprites() const;
    const std::string& fontPath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
