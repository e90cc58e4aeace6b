/*
 * Draws a world in two steps: the walk calls back into a target that only records canvas commands,
 * and the records are replayed to the page when they differ from those last shown. Commands go
 * into one of two lists, backdrop or front, so that an unchanged backdrop can be copied from a
 * kept layer. Sprites are handed to the page once, at construction, and commands name them by
 * number. The shown lists, canvas size and sprite count describe the picture on the canvas, so
 * they change only after a replay.
 */
#include "platform/web/WebRenderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/FileUtil.h"
#include "platform/World.h"
#include "platform/sdl/DrawWalk.h"
#include "platform/sdl/FrameSkip.h"
#include "platform/web/WebBridge.h"

namespace {

WebBridge::Align ToAlign(TextAlign a) {
    return a == TextAlign::Left    ? WebBridge::Align::Left
           : a == TextAlign::Right ? WebBridge::Align::Right
                                   : WebBridge::Align::Center;
}

}  // namespace

// One call to the page's canvas, recorded first and made afterwards, so that a frame that would
// draw exactly what the one shown drew is not drawn at all (as the window does: FrameSkip).
struct CanvasCmd {
    // The kind decides which fields count; the others keep their defaults, so two commands of one
    // kind compare equal whenever what they draw is equal.
    enum Kind { Sprite, Fill, FillTurned, Text, Clip, Unclip } kind = Fill;
    int sprite = 0;
    float x = 0, y = 0, w = 0, h = 0, deg = 0, px = 0, py = 0, fill = 1;
    bool flip = false;
    Color c;
    std::string text;
    float size = 0, wrap = 0;
    bool outline = false;
    WebBridge::Align align = WebBridge::Align::Center;
    // Compares every member, floats exactly: a sprite moved by a fraction of a pixel makes a new
    // frame. A member added above joins the comparison by itself.
    bool operator==(const CanvasCmd&) const = default;
};

// The page's canvas as the walk's target. The backdrop is kept in a layer of the page while it
// stays put and copied under each frame.
struct WebRenderer::Impl : DrawTarget {
    struct Loaded {
        int id = 0;  // the page's name for the picture
        SpriteInfo info;
    };
    std::map<std::string, Loaded> sprites;
    // What Lookup answers for an unknown name; it has to stay as default-made.
    SpriteInfo none;
    // Each entry is already cut to the one below it, so the last is the area really in force.
    std::vector<DrawRect> clips;
    DrawWalk walk;
    // The first two are being recorded, the other two are what the canvas shows.
    std::vector<CanvasCmd> back, front, shownBack, shownFront;
    // Points at a member of this same object, so an Impl must not be copied or moved.
    std::vector<CanvasCmd>* out = &front;
    // No count of ready sprites is -1, so nothing passes for a shown frame before the first one.
    int shownW = 0, shownH = 0, shownSprites = -1;
    // Whether the backdrop layer holds the picture of shownBack; a moving frame leaves the layer
    // out of date.
    bool backdropKept = false;
    bool shownAny = false;
    FrameSkip skip;

    explicit Impl(const std::string& assetsDir) {
        namespace fs = std::filesystem;
        // With the error code, a folder that cannot be opened gives an empty loop and no sprites
        // instead of an exception.
        std::error_code ec;
        int id = 1;
        for (const auto& e : fs::directory_iterator(FileUtil::Join(assetsDir, "sprites"), ec)) {
            if (e.path().extension() != ".svg")
                continue;
            auto text = FileUtil::ReadText(e.path().string());
            if (!text)
                continue;
            SpriteInfo info = SpriteInfo::Parse(*text);
            if (!info.found)
                continue;
            // The number goes up only in the next statement, so the page and the map hold the same
            // one, and skipped files use none up.
            WebBridge::SpriteLoad(id, *text);
            sprites.emplace(e.path().stem().string(), Loaded{id++, info});
        }
    }

    const SpriteInfo& Lookup(const std::string& sprite) override {
        auto it = sprites.find(sprite);
        return it == sprites.end() ? none : it->second.info;
    }

    // Everything recorded until EndBackdrop, clips included, goes to the backdrop list.
    void BeginBackdrop() override { out = &back; }
    void EndBackdrop() override { out = &front; }

    // An unknown name records nothing and answers false. The use makes no difference to the
    // command.
    bool Sprite(const std::string& sprite, Use, const DrawRect& d, Color c, float ccwDegrees, DrawPoint pivot,
                bool flip, float fill) override {
        auto it = sprites.find(sprite);
        if (it == sprites.end())
            return false;
        CanvasCmd cmd{.kind = CanvasCmd::Sprite,
                      .sprite = it->second.id,
                      .x = d.x,
                      .y = d.y,
                      .w = d.w,
                      .h = d.h,
                      .deg = ccwDegrees,
                      .px = pivot.x,
                      .py = pivot.y,
                      .fill = fill,
                      .flip = flip,
                      .c = c};
        out->push_back(std::move(cmd));
        return true;
    }

    void Fill(const DrawRect& r, Color c) override {
        out->push_back({.kind = CanvasCmd::Fill, .x = r.x, .y = r.y, .w = r.w, .h = r.h, .c = c});
    }
    void FillTurned(const DrawRect& r, Color c, float ccwDegrees) override {
        out->push_back({.kind = CanvasCmd::FillTurned,
                        .x = r.x,
                        .y = r.y,
                        .w = r.w,
                        .h = r.h,
                        .deg = ccwDegrees,
                        .c = c});
    }

    // Text at whole pixel sizes, as the window rasterises it, so both measure lines alike.
    bool Text(const std::string& s, float px, float wrap, bool outline, Color c, DrawPoint at,
              TextAlign align) override {
        // Only the size is rounded: 17.6 is recorded as 18, while position and wrap width keep
        // their fractions.
        out->push_back({.kind = CanvasCmd::Text,
                        .x = at.x,
                        .y = at.y,
                        .c = c,
                        .text = s,
                        .size = std::round(px),
                        .wrap = wrap,
                        .outline = outline,
                        .align = ToAlign(align)});
        return true;
    }
    float LineWidth(const std::string& s, int px) override {
        return WebBridge::TextWidth(s, static_cast<float>(px));
    }
    // Splits at spaces and line breaks and measures each piece: "go  home" gives "go", an empty
    // piece that is skipped, and "home". An empty text gives 0.
    float WidestWord(const std::string& s, int px) override {
        float widest = 0;
        size_t start = 0;
        while (start < s.size()) {
            size_t end = s.find_first_of(" \n", start);
            if (end == std::string::npos)
                end = s.size();
            if (end > start)
                widest = std::max(widest, LineWidth(s.substr(start, end - start), px));
            start = end + 1;
        }
        return widest;
    }

    // Cuts the new area to the one in force. Inside {0, 0, 100, 100}, an area {80, 20, 50, 50}
    // ends at x = min(130, 100), so {80, 20, 20, 50} is recorded. Areas that do not meet get a
    // width or height of 0, never a negative one.
    void PushClip(const DrawRect& area) override {
        DrawRect r = area;
        if (!clips.empty()) {
            const DrawRect& o = clips.back();
            float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
            float x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
            r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
        clips.push_back(r);
        out->push_back({.kind = CanvasCmd::Clip, .x = r.x, .y = r.y, .w = r.w, .h = r.h});
    }
    void PopClip() override {
        // Needs a PushClip before it: taking from an empty vector is undefined.
        clips.pop_back();
        out->push_back({.kind = CanvasCmd::Unclip});
    }

    // Whether the page is done decoding every sprite `cmds` draws; it starts on the rest.
    static bool Settled(const std::vector<CanvasCmd>& cmds) {
        // No early return: asking about a sprite is what starts its decoding, so every one has to
        // be asked about.
        bool all = true;
        for (const CanvasCmd& c : cmds)
            if (c.kind == CanvasCmd::Sprite && !WebBridge::SpriteSettled(c.sprite))
                all = false;
        return all;
    }

    // Replays in recorded order, which matters twice: later commands cover earlier ones, and clips
    // hold for what stands between them and their Unclip.
    static void Run(const std::vector<CanvasCmd>& cmds) {
        for (const CanvasCmd& c : cmds) {
            switch (c.kind) {
                case CanvasCmd::Sprite:
                    WebBridge::CanvasSprite(c.sprite, c.x, c.y, c.w, c.h, c.deg, c.px, c.py, c.flip, c.c.r,
                                            c.c.g, c.c.b, c.c.a, c.fill);
                    break;
                case CanvasCmd::Fill:
                    WebBridge::CanvasFill(c.x, c.y, c.w, c.h, c.c.r, c.c.g, c.c.b, c.c.a);
                    break;
                case CanvasCmd::FillTurned:
                    // The record holds the top-left corner but the page turns about the centre: x
                    // = 10 with w = 40 is passed as 30.
                    WebBridge::CanvasFillTurned(c.x + c.w / 2, c.y + c.h / 2, c.w, c.h, c.deg, c.c.r, c.c.g,
                                                c.c.b, c.c.a);
                    break;
                case CanvasCmd::Text:
                    WebBridge::CanvasText(c.text, c.size, c.wrap, c.outline, c.c.r, c.c.g, c.c.b, c.c.a, c.x,
                                          c.y, c.align);
                    break;
                case CanvasCmd::Clip:
                    WebBridge::CanvasClip(c.x, c.y, c.w, c.h);
                    break;
                case CanvasCmd::Unclip:
                    WebBridge::CanvasUnclip();
                    break;
            }
        }
    }

    bool Draw(World& world, const SdlOverlay* overlay) {
        const int cw = world.screenWidth(), ch = world.screenHeight();
        // The lists may still hold a skipped frame or, after the swap below, an older one.
        back.clear();
        front.clear();
        clips.clear();
        out = &front;
        walk.Draw(world, *this, overlay);
        // The first picture is the first scene whole: it waits for the sprites that scene draws,
        // which the page decodes first, and for no others.
        if (!shownAny) {
            // Asked ahead of the condition, so that an unsettled front cannot short-circuit the
            // backdrop's question and delay its decoding.
            const bool backSettled = Settled(back);
            if (!Settled(front) || !backSettled)
                return false;
        }
        // A sprite the page has not decoded yet draws nothing: once it has, the frame differs.
        int ready = WebBridge::SpritesReady();
        // A new canvas size or sprite count makes both halves count as changed, even when the
        // commands are equal.
        bool sameTarget = cw == shownW && ch == shownH && ready == shownSprites;
        bool sameBack = sameTarget && back == shownBack;
        FrameSkip::Plan plan = skip.Next(sameBack, sameTarget && front == shownFront);
        if (!plan.draw)
            return false;
        // A moving backdrop is drawn straight onto the screen, which spares a layer that would be
        // stale by the next frame.
        if (plan.moving) {
            WebBridge::CanvasLayer(WebBridge::Layer::Screen);
            WebBridge::CanvasBegin(cw, ch);
            Run(back);
        } else {
            // An equal backdrop is not enough: after a moving frame the layer was left behind, so
            // the first still frame draws it again.
            if (!sameBack || !backdropKept) {
                WebBridge::CanvasLayer(WebBridge::Layer::Backdrop);
                WebBridge::CanvasBegin(cw, ch);
                Run(back);
            }
            WebBridge::CanvasLayer(WebBridge::Layer::Screen);
            WebBridge::CanvasShowBackdrop();
        }
        backdropKept = !plan.moving;
        Run(front);
        // Reached only by frames that were drawn; a skipped one leaves the shown lists alone, so
        // the next is compared with what the canvas really holds.
        shownBack.swap(back);
        shownFront.swap(front);
        shownW = cw;
        shownH = ch;
        shownSprites = ready;
        shownAny = true;
        return true;
    }
};

WebRenderer::WebRenderer(const std::string& assetsDir) : impl_(std::make_unique<Impl>(assetsDir)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
WebRenderer::~WebRenderer() = default;

bool WebRenderer::Draw(World& world, const SdlOverlay* overlay) {
    return impl_->Draw(world, overlay);
}
// The set belongs to the walk, so the reference is good only as long as the renderer lives.
const std::set<std::string>& WebRenderer::missingSprites() const {
    return impl_->walk.missingSprites();
}
