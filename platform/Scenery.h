#pragma once
// Scenery: a sprite on the same object is a layer of the backdrop. The front end draws every
// sprite of negative sorting order behind the play, across the whole screen; ParallaxLayer says
// how such a layer moves when the view pans and whether it repeats sideways, ScreenCover keeps a
// picture made for the 9:16 view over a screen of any shape.

#include "platform/Object.h"

class ParallaxLayer : public Behaviour<ParallaxLayer> {
public:
    // How much of the camera's sideways motion the layer shows: 1 moves with the world (the
    // ground), smaller is farther away (hills, then the skyline, then clouds), 0 stays with the
    // camera. Up and down every layer moves with the world, so the nearer layers always hide
    // the foot of the farther ones.
    float follow = 1.0f;
    // Above 0, the sprite repeats every this many world units sideways, so that no pan runs off
    // its end.
    float tileWidth = 0.0f;
    // The camera position at which the layer stands where it is placed.
    Vector3 anchor{0.0f};

    // Where the layer is drawn when the camera stands at `camera`.
    Vector3 DrawnAt(Vector3 camera) const {
        return transform().position() + Vector3((camera.x - anchor.x) * (1.0f - follow), 0.0f, 0.0f);
    }
    const char* TypeName() const override { return "ParallaxLayer"; }
};

// Grows the sprite on the same object, its shape kept, until it covers the main camera's whole
// screen about where it stands (a screen of another shape than its picture loses a little of it
// at two edges, never shows past it). `size` is its size on the 9:16 view, which it keeps there.
class ScreenCover : public Behaviour<ScreenCover> {
public:
    Vector2 size{0.0f};
    void LateUpdate() override;
    const char* TypeName() const override { return "ScreenCover"; }
};
