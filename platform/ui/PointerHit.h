#pragma once
// What the pointer lands on. The interface lies on top of the world: a button, or an image that
// catches rays, takes a press before any contact shape under it. Press and release use the same
// test, so a release counts as a click exactly where a press would have.
//
//     auto ui = PointerHit::Interface(world, at);
//     if (!ui.blocked) target = PointerHit::Shape(world, at);

#include "platform/Object.h"
#include "platform/ui/UI.h"

class World;

namespace PointerHit {

// Where a screen point falls on the canvas `ui` is placed on (the default canvas without one).
Vector2 CanvasPoint(const Component& ui, Vector2 screen, const ScreenFit& fit);

// Whether the rectangle is under the screen point and not clipped away by a list around it.
bool Hits(const UIRect& rect, Vector2 screen, const ScreenFit& fit);

struct InterfaceHit {
    bool blocked = false;      // something of the interface is there: the world under it is not hit
    Button* button = nullptr;  // the topmost thing there, when it is a button
};
// The topmost interface element under the point; the later in scene order is on top.
InterfaceHit Interface(World& world, Vector2 screen);

// The object of the topmost active contact shape under the point, as the main camera sees it;
// null without a camera.
GameObject* Shape(World& world, Vector2 screen);

}  // namespace PointerHit
