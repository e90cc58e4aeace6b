/*
 * Fits the game view into the window and maps window points into it.
 */
#include "platform/sdl/Viewport.h"

#include <algorithm>
#include <cmath>

// A 1920 by 1080 window is wider than 9:16, so the height stays 1080, the width becomes 608 and x
// is 656. Sizes below 1 count as 1, which avoids dividing by zero.
Viewport Viewport::Letterbox(int drawableWidth, int drawableHeight, float aspect) {
    Viewport v;
    int dw = std::max(1, drawableWidth), dh = std::max(1, drawableHeight);
    if (static_cast<float>(dw) / static_cast<float>(dh) > aspect) {
        v.h = dh;
        v.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(dh) * aspect)));
    } else {
        v.w = dw;
        v.h = std::max(1, static_cast<int>(std::lround(static_cast<float>(dw) / aspect)));
    }
    v.x = (dw - v.w) / 2;
    v.y = (dh - v.h) / 2;
    return v;
}

Vector2 Viewport::ToScreen(Vector2 drawable) const {
    return {drawable.x - static_cast<float>(x), static_cast<float>(y + h) - drawable.y};
}

// Right and bottom edges are outside.
bool Viewport::Contains(Vector2 d) const {
    return d.x >= static_cast<float>(x) && d.x < static_cast<float>(x + w) && d.y >= static_cast<float>(y) &&
           d.y < static_cast<float>(y + h);
}
