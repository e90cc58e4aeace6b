#pragma once
// What the player can see and do at this moment: the part of the screen below the in-level
// interface (the level title and the coin and gem counters), where a finger can pick the hero up
// and let him go, and whether the hero is free to be picked up. The desktop window, the
// simulator and the level tools all judge a drop by these, so a level that cannot be finished
// on screen cannot pass for winnable.

#include "platform/Object.h"
#include "platform/ScreenFit.h"

namespace PlayView {

// Canvas units (1080 x 1920, origin bottom-left) below which the interface leaves the screen free;
// the interface holds on to the top of the safe area, and so does this line.
inline constexpr float kInterfaceBottom = 1640.0f;
inline constexpr Vector2 kCanvasReference{1080.0f, 1920.0f};
// The least height of the hero's number outside the rooms, as a share of the view's height: an
// occupant's number under a tower camera is drawn about this tall.
inline constexpr float kMinNumberShare = 1.0f / 40.0f;

struct Area {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool Contains(Vector2 p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
    bool Contains(const Area& a) const {
        return a.left >= left && a.right <= right && a.bottom >= bottom && a.top <= top;
    }
    bool empty() const { return right < left || top < bottom; }
    // The smallest area holding both; an empty one adds nothing.
    Area Union(const Area& a) const;
    Area Grown(float by) const { return {left - by, bottom - by, right + by, top + by}; }
    float width() const { return right - left; }
    float height() const { return top - bottom; }
};

// The free part of a screen, in pixels (origin bottom-left): its safe area below the interface.
Area ScreenArea(const ScreenFit& screen);

// The world a main camera at `centre` with `orthographicSize` shows in that free part, and on the
// whole screen.
Area WorldArea(Vector2 centre, float orthographicSize, const ScreenFit& screen);
Area WorldOnScreen(Vector2 centre, float orthographicSize, const ScreenFit& screen);

// The free part in world units as the main camera shows it now; empty without a main camera.
Area WorldAreaNow();

// Whether the world point is on screen below the interface, through the main camera now.
bool Reachable(Vector3 world);

// From the hero's feet (where he stands on a drop point) to where a finger holds him: the middle
// of his body. Letting him go at a drop point plus this puts his feet on the point.
Vector3 Grip();

// The tower the player must drop on next, by its index among the level root's children: the
// first tower that still has an enemy; once none has, the tower holding what the win still needs
// (the goal, an unopened chest, a remaining obstacle or trap); kBoss when only the boss is left;
// -1 when there is no level or nothing is left.
inline constexpr int kBoss = 1000;
int NextTower();

// What a player must see of the tower the view is kept on: its floors (kBoss: the boss). Empty
// (width below 0) when there is none.
Area TargetBounds(int tower);

// The hero's body where he stands, in world units.
Area HeroBounds();

// Where a camera must be, and how far it must zoom out, for the free part of the screen to show
// `box` whole; never closer than `minSize`.
struct Framing {
    Vector2 centre{0.0f};
    float size = 0;
};
Framing Frame(const Area& box, float minSize, const ScreenFit& screen);

// The hero can be picked up: no fight, pick-up, win or death under way, not in a drag, and no
// count of the towers still running (a count can still change his number after his flags clear).
bool HeroFree();

}  // namespace PlayView
