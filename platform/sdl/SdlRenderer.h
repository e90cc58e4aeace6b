#pragma once
// Draws a world's presentation models into an SDL renderer, generically, so that any scene
// shows up without front-end work:
//  - the world through the main camera: sprite renderers, world texts, animated figures
//    (skeleton animations posed from their animation's name; a held weapon named after the
//    skin), animator bools picking "<sprite>_<state>" variants; lower sorting orders first;
//  - then every canvas (1080 x 1920 reference, letterboxed): images, texts, buttons with their
//    pressed and disabled looks, scrollbars, scroll lists clipped to their rectangle;
//  - then the ad overlay.
// Objects inactive in the hierarchy are not drawn. The world must be the current one.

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
    };

    // Does not own `target`. `assetsDir` holds sprites/ (and fonts/ when the game brings one).
    // Throws std::runtime_error when no font can be opened.
    SdlRenderer(SDL_Renderer* target, const std::string& assetsDir);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears the target, draws the game view into `view` and bars around it.
    void Draw(World& world, const Viewport& view, const SdlOverlay* overlay = nullptr);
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
