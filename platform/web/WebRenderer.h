#pragma once
// Draws a world's presentation models on the page's canvas through the same walk as the
// desktop renderer (platform/sdl/DrawWalk.h), so the page shows a scene as the window does. Sprites
// are the same SVG files, decoded by the browser, so they stay crisp at any pixel ratio.

#include <memory>
#include <set>
#include <string>

class World;
class SdlOverlay;

class WebRenderer {
public:
    // Reads every sprite of `assetsDir`/sprites and hands it to the page.
    explicit WebRenderer(const std::string& assetsDir);
    ~WebRenderer();

    // Draws over the whole canvas, which is the world's screen (its size and safe area). False
    // when the frame would look exactly like the one the canvas shows, which is then left alone
    // (as the window does); the backdrop is copied from a layer kept while it stays put. Until
    // one frame is shown, also false while a sprite it draws is still being decoded.
    bool Draw(World& world, const SdlOverlay* overlay = nullptr);
    const std::set<std::string>& missingSprites() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
