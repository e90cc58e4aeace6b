#pragma once
// Draws a world's presentation models on the page's canvas, the way the desktop renderer draws
// them in a window: the world through the main camera (sprites, world texts, animated figures
// posed from their animation's name, animator bools picking "<sprite>_<state>" variants), then
// every canvas of UI (1080 x 1920 reference, letterboxed), then the ad banner. Sprites are the
// same SVG files, decoded by the browser, so they stay crisp at any pixel ratio.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/Object.h"
#include "platform/sdl/Viewport.h"

class World;
class SdlOverlay;

class WebRenderer {
public:
    struct Sprite {
        int id = 0;  // 0: no art
        Vector2 pixels{100.0f, 100.0f};
        Vector2 pivot{0.5f, 0.5f};
        float facing = 1.0f;
        // The part of the picture it is drawn in (data-box="x y w h"); 0 when all of it.
        Vector2 boxAt{0.0f}, boxSize{0.0f};
    };

    // Reads every sprite of `assetsDir`/sprites and hands it to the page.
    explicit WebRenderer(const std::string& assetsDir);
    ~WebRenderer();

    void Draw(World& world, int canvasWidth, int canvasHeight, const Viewport& view,
              const SdlOverlay* overlay = nullptr);
    const Sprite& Lookup(const std::string& name) const;
    const std::set<std::string>& missingSprites() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
