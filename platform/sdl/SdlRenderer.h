#pragma once
// Draws a world's presentation models into an SDL renderer, through the walk every front end
// shares (platform/sdl/DrawWalk.h says what is drawn, where and in which order), so that any scene
// shows up without front-end work. What is particular to SDL:
// a frame is recorded before it is drawn: one that would look exactly like the last is not
// drawn at all, and the backdrop is drawn into a texture once for as long as it stays put.
// A sprite keeping its size is drawn from a texture of that exact size (copied, not resampled).
// On a target that keeps its pixels between frames (software), a frame that differs from the
// last in a few places is drawn again only inside the areas those differences cover.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct SDL_Renderer;
class GameObject;
class World;
class SdlOverlay;

class SdlRenderer {
public:
    struct Area {
        int x = 0, y = 0, w = 0, h = 0;
    };
    struct Stats {
        int sprites = 0;
        int texts = 0;
        int uiItems = 0;
        bool drawn = false;          // the target was drawn (else it still shows the last frame)
        bool backdropDrawn = false;  // the backdrop was drawn afresh
        // Where the target was drawn again (target pixels; the whole target when drawn in full).
        std::vector<Area> areas;
        long long pixels() const {
            long long n = 0;
            for (const Area& a : areas) n += static_cast<long long>(a.w) * a.h;
            return n;
        }
    };

    // Does not own `target`. `assetsDir` holds sprites/ (and fonts/ when the game brings one).
    // `pixelFormat` is the target's (SDL_PIXELFORMAT_*; 0: the window's). Throws
    // std::runtime_error when no font can be opened.
    SdlRenderer(SDL_Renderer* target, const std::string& assetsDir, uint32_t pixelFormat = 0);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Draws the world over the whole target, which becomes the world's screen (its size; the
    // safe area stays the world's). False when the frame would look exactly like the one the
    // target already shows, which is then left alone.
    bool Draw(World& world, const SdlOverlay* overlay = nullptr);
    // Whether a frame may be drawn only where it changed: the target must keep its pixels from
    // one frame to the next (true by default for software targets, never for others).
    void SetPartialRedraw(bool on);
    // Told, while a frame is recorded, where each world object is drawn (target pixels: left,
    // top, width, height): picture boxes and text lines. For layout checks; none by default.
    using ShowsFn = std::function<void(const GameObject&, float, float, float, float)>;
    void OnShows(ShowsFn fn);
    // The same, with the part of each picture its art covers (target pixels; for a text, or art
    // whose cover is not known, the same box): what a figure looks like it takes up.
    struct Box {
        float x = 0, y = 0, w = 0, h = 0;
    };
    struct Shown {
        Box box, visible;
    };
    using ShownFn = std::function<void(const GameObject&, const Shown&)>;
    void OnShown(ShownFn fn);
    // Told, while a frame is recorded, how each text was fitted (DrawWalk's TextFit, by name),
    // with the widths of its line and of its widest word, the lines it is broken into and the
    // height of one, at the size it is drawn at.
    struct Fitted {
        float asked = 0, size = 0, wrap = 0, room = 0, tall = 0;
        float line = 0, widestWord = 0;
        int lines = 0;
        float lineHeight = 0;
    };
    using LaidFn = std::function<void(const std::string& name, const std::string& text, const Fitted&)>;
    void OnLaid(LaidFn fn);
    // The target no longer shows the last frame (a window uncovered, a target redrawn by others).
    void Invalidate();
    const Stats& lastFrame() const;
    bool SpriteExists(const std::string& name);
    // Every sprite (or skin) a drawn model named that has no art, since construction. Each is
    // logged once as a warning: "missing sprite \"NAME\"".
    const std::set<std::string>& missingSprites() const;
    const std::string& fontPath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
