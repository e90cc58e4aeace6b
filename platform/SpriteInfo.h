#pragma once
// What a sprite file says about drawing it: assets/sprites/<name>.svg, whose root element gives
// the picture's size, where its pivot is (data-pivot="0.5 0", fractions from the bottom-left),
// which way a figure faces (data-facing="left") and which part of it is the box it is drawn in
// (data-box="x y w h"; the pivot is then the box's). Both front ends read sprites this way.

#include <string>

#include "platform/Object.h"

struct SpriteInfo {
    bool found = false;
    Vector2 pixels{100.0f, 100.0f};  // the sprite's own size; 100 pixels make a world unit
    Vector2 pivot{0.5f, 0.5f};
    float facing = 1.0f;  // +1 drawn facing right, -1 facing left
    // The part of the picture that fills the size it is drawn at (pixels from the top-left);
    // the rest reaches past it, a roof above its room. Zero size: the whole picture.
    Vector2 boxAt{0.0f}, boxSize{0.0f};
    // The part of the picture its art covers (pixels from the top-left, as boxAt): the bounds
    // of the pixels at least half opaque, so that a figure is judged by what is seen of it, not
    // by the air around it. The file does not say it: the desktop front end finds it from the
    // art while a layout check asks (SdlRenderer::OnShown); zero size: not known, the whole picture.
    Vector2 visibleAt{0.0f}, visibleSize{0.0f};

    // Reads the root element; not found when there is none. A value that is not a finite number
    // within 100000 (or, for a size, not above zero) leaves its default.
    static SpriteInfo Parse(const std::string& svg);
};
