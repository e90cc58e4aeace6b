#pragma once
// Procedural poses for skeleton animations. We ship no skeletons: an animated object is drawn
// from its sprite, moved by a small pose chosen from the animation's name and the track's time.
// Offsets are in units of the drawn sprite's height so a pose reads the same at any size.

#include <string>

#include "platform/Object.h"

struct SkeletonPose {
    Vector2 offset{0.0f};   // sprite heights; +y up, +x towards where the figure faces
    float rotation = 0.0f;  // degrees, counter-clockwise; +x lean towards where it faces
    Vector2 scale{1.0f};
    float alpha = 1.0f;
    float weaponSwing = 0.0f;  // extra degrees for a held weapon (attack and slap)

    // The pose of `animation` (matched by the words in its name: idle, attack, fall, dead, drag,
    // win, pick, slap, cry...) `time` seconds into the track. Unknown names stand still.
    static SkeletonPose For(const std::string& animation, float time, bool loop);
};
