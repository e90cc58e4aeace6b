#pragma once
// Where things go on a screen of any shape: the one rule the window, the off-screen renderer, the
// page, pointer hits, the play area and the screen report all ask.
//
// The game is laid out for a portrait 9:16 reference: the interface on a canvas of 1080 x 1920
// units, the world as the camera's 9:16 view. On a screen of another shape the reference is
// scaled to fit the screen's safe area on its short side and centred in it; the space left over
// goes to what holds on to an edge:
//  - the world shows more of itself around the reference view, never less of it;
//  - an interface rectangle keeps each edge at its distance from a point of the safe area it is
//    anchored to (UIRect's anchors): a counter stays under the top, a bar on the bottom;
//  - an edge anchored on the safe area's border with bleed reaches on to the screen's own border
//    (a dim, a backdrop), since nothing there needs to be read or pressed.
// On a 9:16 screen with no insets every one of these is the identity.
//
// Pixels have their origin at the bottom-left, as the world's screen points do; canvas units too.
//
//     ScreenFit fit{1080, 2400};                      // a tall phone, nothing cut away
//     Vector2 px = fit.ToScreen({540, 1800});         // the level title: 120 units under the top
//     float ppu = fit.PixelsPerUnit(camera.orthographicSize);

#include "platform/Object.h"

// What the screen's edges take away (a notch, rounded corners, a home bar), in pixels.
struct ScreenInsets {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const ScreenInsets&) const = default;
};

struct ScreenFit {
    static constexpr Vector2 kReference{1080.0f, 1920.0f};

    int width = 1080, height = 1920;
    ScreenInsets safe;

    // A rectangle in pixels (or canvas units), from its lower-left corner.
    struct Box {
        float x = 0, y = 0, w = 0, h = 0;
        float right() const { return x + w; }
        float top() const { return y + h; }
        bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    };

    // The safe area, and the largest rectangle of the reference's shape centred in it.
    Box SafeArea() const;
    Box ReferenceBox(Vector2 reference = kReference) const;

    // Canvas units of a canvas of `reference` size to pixels and back.
    float Scale(Vector2 reference = kReference) const;
    Vector2 ToScreen(Vector2 canvas, Vector2 reference = kReference) const;
    Vector2 ToCanvas(Vector2 screen, Vector2 reference = kReference) const;

    // Where an edge laid out at canvas coordinate `at` along `axis` (0: x, 1: y) lands, in canvas
    // units, when it holds on to the point `anchor` of the safe area (0: its left or bottom, 1: its
    // right or top, 0.5: its middle, which keeps the layout as it is). With `bleed`, an anchor of 0
    // or 1 means the screen's border instead of the safe area's.
    float Edge(int axis, float at, float anchor, bool bleed, Vector2 reference = kReference) const;

    // The world: pixels per world unit for a camera of this orthographic size (half the height
    // of its 9:16 view), and the pixel the camera's position is drawn at.
    float PixelsPerUnit(float orthographicSize) const;
    Vector2 ViewCentre() const;

    // A point in pixels from the top-left corner (what windows and pages give) to screen pixels.
    Vector2 FromTopLeft(Vector2 p) const { return {p.x, static_cast<float>(height) - p.y}; }
};
