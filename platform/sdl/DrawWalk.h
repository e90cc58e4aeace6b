#pragma once
// The one walk over a world's presentation models that every front end draws from, so that the
// window and the page show a scene the same way and a rule of the look is written once:
//  - the backdrop: a sky in the camera's colour over the whole target, the sprites of negative
//    sorting order (scenery, moved by their ParallaxLayer), then the sprites of order 0 (the
//    floors), which seldom move either;
//  - the rest of the world through the main camera: sprite renderers, world texts, animated
//    figures (skeleton animations posed from their animation's name; a held weapon named after
//    the skin), animator bools picking "<sprite>_<state>" variants; lower sorting orders first;
//  - then every canvas (1080 x 1920 reference): images, texts, buttons with their pressed and
//    disabled looks, scrollbars, scroll lists clipped to their rectangle;
//  - then the ad overlay.
// The target is the world's screen (World::screen()), and everything goes where ScreenFit puts
// it: the world's 9:16 view fitted in the safe area with more around it, the canvas's rectangles
// by their anchors.
// Objects inactive in the hierarchy are not drawn. The world must be the current one.
//
// A front end says how to draw by implementing DrawTarget; the walk decides what, where and
// in which order. Nothing here needs SDL: it sits with the other pieces both front ends share
// (SkeletonPose, SdlOverlay), which the browser build compiles as they are.
//
//     DrawWalk walk;                       // one per renderer: it remembers missing art
//     world.SetScreenSize(width, height);  // the target's size
//     auto counts = walk.Draw(world, myTarget, &overlay);

#include <set>
#include <string>

#include "platform/Object.h"
#include "platform/SpriteInfo.h"
#include "platform/ui/UI.h"

class World;
class SdlOverlay;

// Target pixels, origin top-left, y down.
struct DrawPoint {
    float x = 0, y = 0;
};
struct DrawRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// How a canvas text was fitted to its place (target pixels): the size its label asks for, the
// size and line width (0: one line) it is drawn at, the room it was given, and the height its
// lines may take.
struct TextFit {
    float asked = 0, size = 0, wrap = 0, room = 0, tall = 0;
};

class DrawTarget {
public:
    // What a picture is for, so that a target may draw each the cheapest way it knows.
    enum class Use { Figure, Weapon, Image };

    virtual ~DrawTarget() = default;

    // The sprite's description; not found when it has no art.
    virtual const SpriteInfo& Lookup(const std::string& sprite) = 0;
    // What is drawn from here to EndBackdrop is the backdrop, which a target may keep while it
    // stays put.
    virtual void BeginBackdrop() {}
    virtual void EndBackdrop() {}
    // A figure of this sprite stands at this whole-pixel size this frame, in sight or not.
    virtual void Placed(const std::string& /*sprite*/, int /*width*/, int /*height*/) {}
    // Where a world object is drawn this frame, in sight or not: its picture's box (turned with
    // it) and the part of it its art covers (SpriteInfo::visibleAt; the whole box when not
    // known), or its text's line for both (as wide as the font sets it, as tall as its size).
    // For layout checks.
    virtual void Shows(const GameObject& /*object*/, const DrawRect& /*box*/, const DrawRect& /*visible*/) {}
    // How a text of the canvas or of the overlay was fitted this frame, by the name of what shows
    // it (a canvas object's, or the overlay's "AdLabel", "AdTitle", "AdCountdown", "AdClose",
    // "Banner"). For layout checks.
    virtual void Laid(const std::string& /*name*/, const std::string& /*text*/, const TextFit& /*fit*/) {}
    // The sprite into `dst`, tinted, turned `ccwDegrees` about `pivot` (a point inside dst),
    // mirrored with `flip`, only its left `fill` (0 to 1) shown. False when there is no art.
    virtual bool Sprite(const std::string& sprite, Use use, const DrawRect& dst, Color tint, float ccwDegrees,
                        DrawPoint pivot, bool flip, float fill) = 0;
    virtual void Fill(const DrawRect& r, Color c) = 0;
    // A filled rectangle turned about its centre.
    virtual void FillTurned(const DrawRect& r, Color c, float ccwDegrees) = 0;
    // Text on a line through `at`: centred on it, or with its left or right end there. `wrap`
    // above 0 breaks lines at that width. False when nothing could be drawn.
    virtual bool Text(const std::string& s, float pixelSize, float wrap, bool outline, Color c, DrawPoint at,
                      TextAlign align) = 0;
    virtual float LineWidth(const std::string& s, int pixelSize) = 0;
    virtual float WidestWord(const std::string& s, int pixelSize) = 0;
    // Clips what follows to `r` within the clip already in force, until PopClip.
    virtual void PushClip(const DrawRect& r) = 0;
    virtual void PopClip() = 0;
};

class DrawWalk {
public:
    // A text too long for its place is drawn smaller, down to this share of the size its label
    // asks for; below it stays at that size (and runs past its room: the text must be shorter).
    static constexpr float kSmallestShare = 0.5f;
    // A caption on a button wider than high keeps this share of the button's height clear at
    // each end, inside its rounded corners.
    static constexpr float kButtonEnd = 0.25f;

    struct Counts {
        int sprites = 0;
        int texts = 0;
        int uiItems = 0;
    };

    // Draws `world` into a target of the world's screen size.
    Counts Draw(World& world, DrawTarget& target, const SdlOverlay* overlay);
    // Every sprite (or skin) a drawn model named that has no art, since construction. Each is
    // logged once as a warning: "missing sprite \"NAME\"".
    const std::set<std::string>& missingSprites() const { return missing_; }

private:
    struct Frame;
    std::set<std::string> missing_;
};
