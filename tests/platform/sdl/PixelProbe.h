#pragma once
// Reads regions of an off-screen render: how many pixels match a test, where the model says
// something is drawn.

#include <functional>

#include "platform/Camera.h"
#include "platform/sdl/SdlOffscreen.h"

struct PixelRegion {
    int x0, y0, x1, y1;  // image pixels, origin top-left, inclusive-exclusive
};

// The image region around a world point, `halfW` x `halfH` world units either side.
inline PixelRegion RegionAround(const SdlOffscreen& shot, Vector3 world, float halfW, float halfH) {
    Camera* cam = Camera::main();
    Vector3 a = cam->WorldToScreenPoint(world - Vector3(halfW, halfH, 0));
    Vector3 b = cam->WorldToScreenPoint(world + Vector3(halfW, halfH, 0));
    int h = shot.height();
    return {static_cast<int>(a.x), h - static_cast<int>(b.y), static_cast<int>(b.x),
            h - static_cast<int>(a.y)};
}

inline double Fraction(const SdlOffscreen& shot, PixelRegion r,
                       const std::function<bool(SdlOffscreen::Rgba)>& test) {
    int hits = 0, all = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++all)
            if (test(shot.PixelAt(x, y)))
                ++hits;
    return all ? static_cast<double>(hits) / all : 0.0;
}

inline bool Near(SdlOffscreen::Rgba p, int r, int g, int b, int tolerance = 40) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

// The sky: blue clearly above red and green, as the renderer paints the camera background.
inline bool IsSky(SdlOffscreen::Rgba p) {
    return p.b > 150 && p.b > p.r + 40 && p.b > p.g + 10;
}
