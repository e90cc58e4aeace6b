#pragma once
// Where the game view sits in a window: the largest rectangle of the game's aspect (portrait
// 9:16) centred in the drawable area, with bars around it. The world's screen is that rectangle,
// so pointer positions are converted into it (origin bottom-left, as the world expects).

#include "platform/Object.h"

struct Viewport {
    int x = 0, y = 0;  // top-left corner in drawable pixels
    int w = 1, h = 1;

    static Viewport Letterbox(int drawableWidth, int drawableHeight, float aspect = 9.0f / 16.0f);
    // A point in drawable pixels (origin top-left) to game-view pixels (origin bottom-left).
    Vector2 ToScreen(Vector2 drawable) const;
    bool Contains(Vector2 drawable) const;
};
