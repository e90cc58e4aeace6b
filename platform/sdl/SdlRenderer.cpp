#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "platform/FileUtil.h"
#include "platform/World.h"
#include "platform/sdl/DrawWalk.h"
#include "platform/sdl/FrameSkip.h"
#include "platform/sdl/SdlSpriteCache.h"
#include "platform/sdl/SdlTextCache.h"

namespace {

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// One drawing operation, recorded first and carried out afterwards, so that a frame that would
// draw exactly what the last one drew is not drawn at all, and the backdrop is drawn once for
// as long as it stays put.
struct Cmd {
    enum Kind : int { Copy, Fill, FillTurned, Clip, Unclip } kind = Copy;
    SDL_Texture* texture = nullptr;
    float x = 0, y = 0, w = 0, h = 0;  // destination (Clip: the clip rectangle)
    int sy = 0, sw = 0, sh = 0;        // source rows from sy, width and height; sw 0: all of it
    float angle = 0, px = 0, py = 0;   // counter-clockwise degrees about (px, py) inside the destination
    bool flip = false;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Cmd&) const = default;
};

SDL_FRect Rect(const Cmd& c) {
    return {c.x, c.y, c.w, c.h};
}

// The whole pixels a drawing command may touch, with a pixel to spare for filtering.
SDL_Rect Touched(const Cmd& c) {
    float x0 = c.x, y0 = c.y, x1 = c.x + c.w, y1 = c.y + c.h;
    if (c.angle != 0.0f) {
        // Turned about the pivot (copies) or the middle (fills), as carried out below: the box of
        // the turned corners.
        float cx = c.kind == Cmd::FillTurned ? c.x + c.w / 2 : c.x + c.px;
        float cy = c.kind == Cmd::FillTurned ? c.y + c.h / 2 : c.y + c.py;
        float rad = -c.angle * 3.14159265f / 180.0f, cs = std::cos(rad), sn = std::sin(rad);
        float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        x0 = y0 = 1e30f;
        x1 = y1 = -1e30f;
        for (int i = 0; i < 4; ++i) {
            float dx = xs[i] - cx, dy = ys[i] - cy;
            float tx = cx + dx * cs - dy * sn, ty = cy + dx * sn + dy * cs;
            x0 = std::min(x0, tx), x1 = std::max(x1, tx), y0 = std::min(y0, ty), y1 = std::max(y1, ty);
        }
    }
    const int spare = c.angle != 0.0f ? 2 : 1;  // turned pictures are rounded out once more
    int l = static_cast<int>(std::floor(x0)) - spare, t = static_cast<int>(std::floor(y0)) - spare;
    int r = static_cast<int>(std::ceil(x1)) + spare, b = static_cast<int>(std::ceil(y1)) + spare;
    return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

long long AreaOf(const SDL_Rect& r) {
    return static_cast<long long>(r.w) * r.h;
}

// Adds the pixels that differ between what `was` drew and what `now` draws to `areas`: every
// pixel no differing command touches went through the same commands in the same order. False
// when that cannot be told this way (a clip changed, which changes what follows it).
bool Differences(const std::vector<Cmd>& was, const std::vector<Cmd>& now, std::vector<SDL_Rect>& areas) {
    size_t n = std::min(was.size(), now.size()), head = 0, tail = 0;
    while (head < n && was[head] == now[head]) ++head;
    while (tail < n - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
    for (const auto* list : {&was, &now})
        for (size_t i = head; i + tail < list->size(); ++i) {
            const Cmd& c = (*list)[i];
            if (c.kind == Cmd::Clip || c.kind == Cmd::Unclip)
                return false;
            SDL_Rect r = Touched(c);
            if (r.w > 0 && r.h > 0)
                areas.push_back(r);
        }
    return true;
}

// Few areas: ones that overlap become one, and past `most` the pair that grows least when
// joined is joined, since each area costs a pass over the frame's commands.
void Merge(std::vector<SDL_Rect>& areas, size_t most) {
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < areas.size() && !joined; ++i)
            for (size_t j = i + 1; j < areas.size() && !joined; ++j)
                if (SDL_HasIntersection(&areas[i], &areas[j])) {
                    areas[i] = Union(areas[i], areas[j]);
                    areas.erase(areas.begin() + static_cast<long>(j));
                    joined = true;
                }
        if (!joined && areas.size() > most) {
            size_t bi = 0, bj = 1;
            long long best = -1;
            for (size_t i = 0; i < areas.size(); ++i)
                for (size_t j = i + 1; j < areas.size(); ++j) {
                    long long grow = AreaOf(Union(areas[i], areas[j])) - AreaOf(areas[i]) - AreaOf(areas[j]);
                    if (best < 0 || grow < best)
                        best = grow, bi = i, bj = j;
                }
            areas[bi] = Union(areas[bi], areas[bj]);
            areas.erase(areas.begin() + static_cast<long>(bj));
            joined = true;
        }
    }
}

}  // namespace

struct SdlRenderer::Impl : DrawTarget {
    SDL_Renderer* target;
    DrawWalk walk;
    SdlSpriteCache sprites;
    SdlTextCache texts;
    Stats stats;

    // The sprite sizes drawn lately. A size drawn in the frame before, or in a few frames of the
    // last seconds (a breathing figure passes the same few sizes again and again), is drawn from a
    // texture of exactly that size, copied; a size a tween passes once is resampled from the
    // nearest bucket, since rasterising it would cost more than it saves.
    struct SizeKey {
        std::string name;
        int w, h;
        bool operator<(const SizeKey& o) const { return std::tie(name, w, h) < std::tie(o.name, o.w, o.h); }
    };
    struct Seen {
        long last = -1, before = -1;  // the frames it was drawn in, the latest two
        int frames = 0;
    };
    static constexpr int kSeenAgain = 3;
    static constexpr long kForgetFrames = 300;
    std::map<SizeKey, Seen> seen;
    long frame = 0;

    // The frame being recorded: the backdrop (sky, scenery and floors) and the rest. `out`
    // points at the one being written.
    std::vector<Cmd> back, front;
    std::vector<Cmd>* out = &front;
    std::vector<SDL_Rect> clips;
    // What the target shows now.
    std::vector<Cmd> shownBack, shownFront;
    int shownW = -1, shownH = -1;
    size_t shownGeneration = 0, shownTextGeneration = 0;
    bool invalid = true;
    bool partialRedraw = false;
    // The backdrop as drawn last, when the target can draw into textures.
    SDL_Texture* backdrop = nullptr;
    bool backdropKept = false;  // the texture holds the backdrop shown
    FrameSkip skip;
    int backdropW = 0, backdropH = 0;
    Uint32 format;

    Impl(SDL_Renderer* t, const std::string& assetsDir, Uint32 pixelFormat)
        : target(t),
          sprites(t, FileUtil::Join(assetsDir, "sprites")),
          texts(t, assetsDir),
          format(pixelFormat) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
        if (format == SDL_PIXELFORMAT_UNKNOWN)
            if (SDL_Window* window = SDL_RenderGetWindow(target))
                format = SDL_GetWindowPixelFormat(window);
        if (format == SDL_PIXELFORMAT_UNKNOWN)
            format = SDL_PIXELFORMAT_ARGB8888;
        // Software targets are plain memory that holds what was drawn; others may hand back a
        // different buffer after each present.
        SDL_RendererInfo info;
        partialRedraw = SDL_GetRendererInfo(target, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    }
    ~Impl() {
        if (backdrop)
            SDL_DestroyTexture(backdrop);
    }

    // ---------------------------------------------------------------- recording (the walk's target)

    static SDL_FRect ToSdl(const DrawRect& r) { return {r.x, r.y, r.w, r.h}; }

    void Record(const Cmd& cmd, Color c) {
        out->push_back(cmd);
        Cmd& last = out->back();
        last.r = Channel(c.r), last.g = Channel(c.g), last.b = Channel(c.b), last.a = Channel(c.a);
    }

    // What the art covers is only reported, so it is only looked for while someone listens.
    const SpriteInfo& Lookup(const std::string& sprite) override {
        return shown ? sprites.LookupCovered(sprite) : sprites.Lookup(sprite);
    }
    void BeginBackdrop() override { out = &back; }
    void EndBackdrop() override { out = &front; }
    void Placed(const std::string& sprite, int width, int height) override {
        Seen& s = seen[{sprite, width, height}];
        if (s.last != frame) {
            s.before = s.last;
            s.last = frame;
            ++s.frames;
        }
    }
    bool Settled(const std::string& sprite, int width, int height) const {
        auto it = seen.find({sprite, width, height});
        return it != seen.end() && (it->second.before == frame - 1 || it->second.frames >= kSeenAgain);
    }
    SdlRenderer::ShownFn shown;
    void Shows(const GameObject& object, const DrawRect& box, const DrawRect& visible) override {
        if (shown)
            shown(object, {{box.x, box.y, box.w, box.h}, {visible.x, visible.y, visible.w, visible.h}});
    }
    SdlRenderer::LaidFn laid;
    void Laid(const std::string& name, const std::string& text, const TextFit& fit) override {
        if (!laid)
            return;
        const int size = static_cast<int>(std::lround(fit.size));
        laid(name, text,
             {fit.asked, fit.size, fit.wrap, fit.room, fit.tall, LineWidth(text, size),
              WidestWord(text, size), texts.Lines(text, size, static_cast<int>(fit.wrap)),
              static_cast<float>(texts.LineHeight(size))});
    }

    bool Sprite(const std::string& sprite, Use use, const DrawRect& dst, Color tint, float ccwDegrees,
                DrawPoint pivot, bool flip, float fill) override {
        SDL_FRect d = ToSdl(dst);
        SDL_FPoint p{pivot.x, pivot.y};
        if (use == Use::Figure) {
            int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
            SDL_Texture* t = Settled(sprite, w, h)
                                 ? sprites.Exact(sprite, w, h)
                                 : sprites.Texture(sprite, static_cast<int>(std::ceil(dst.h)));
            if (t)
                BlitVisible(t, d, tint, ccwDegrees, p, flip);
            return t != nullptr;
        }
        SDL_Texture* t = sprites.Texture(sprite, static_cast<int>(std::ceil(dst.h)));
        if (!t)
            return false;
        if (fill >= 1.0f) {
            Blit(t, d, tint, ccwDegrees, p, flip);
            return true;
        }
        // Only the left part of the picture, the way a bar fills.
        int tw = 0, th = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        d.w *= fill;
        Blit(t, d, tint, ccwDegrees, p, flip, std::max(1, static_cast<int>(std::lround(tw * fill))), th);
        return true;
    }

    void Fill(const DrawRect& r, Color c) override {
        Cmd cmd;
        cmd.kind = Cmd::Fill;
        cmd.x = r.x, cmd.y = r.y, cmd.w = r.w, cmd.h = r.h;
        Record(cmd, c);
    }

    void FillTurned(const DrawRect& r, Color c, float ccwDegrees) override {
        Cmd cmd;
        cmd.kind = Cmd::FillTurned;
        cmd.x = r.x, cmd.y = r.y, cmd.w = r.w, cmd.h = r.h;
        cmd.angle = ccwDegrees;
        Record(cmd, c);
    }

    void PushClip(const DrawRect& area) override {
        // Out to whole pixels, so nothing inside the area is cut.
        SDL_Rect r{static_cast<int>(std::floor(area.x)), static_cast<int>(std::floor(area.y)),
                   static_cast<int>(std::ceil(area.w)), static_cast<int>(std::ceil(area.h))};
        if (!clips.empty())
            SDL_IntersectRect(&clips.back(), &r, &r);
        clips.push_back(r);
        ClipCmd();
    }
    void PopClip() override {
        clips.pop_back();
        ClipCmd();
    }
    void ClipCmd() {
        Cmd cmd;
        cmd.kind = clips.empty() ? Cmd::Unclip : Cmd::Clip;
        if (!clips.empty()) {
            const SDL_Rect& r = clips.back();
            cmd.x = static_cast<float>(r.x), cmd.y = static_cast<float>(r.y);
            cmd.w = static_cast<float>(r.w), cmd.h = static_cast<float>(r.h);
        }
        out->push_back(cmd);
    }

    // Draws a texture into `dst`, tinted, turned `ccwDegrees` about `pivot` (a point inside dst).
    void Blit(SDL_Texture* t, const SDL_FRect& dst, Color tint, float ccwDegrees = 0.0f,
              SDL_FPoint pivot = {0, 0}, bool flip = false, int srcW = 0, int srcH = 0) {
        Cmd cmd;
        cmd.texture = t;
        cmd.x = dst.x, cmd.y = dst.y, cmd.w = dst.w, cmd.h = dst.h;
        cmd.sw = srcW, cmd.sh = srcH;
        cmd.angle = ccwDegrees, cmd.px = pivot.x, cmd.py = pivot.y;
        cmd.flip = flip;
        Record(cmd, tint);
    }

    // A sprite upright: only its rows that hold something are drawn (clouds are mostly air).
    void BlitVisible(SDL_Texture* t, const SDL_FRect& dst, Color tint, float angle, SDL_FPoint pivot,
                     bool flip) {
        auto [top, bottom] = sprites.VisibleRows(t);
        int tw = 0, th = 0;
        if (angle != 0.0f || bottom <= top || SDL_QueryTexture(t, nullptr, nullptr, &tw, &th) != 0 ||
            (top == 0 && bottom == th)) {
            Blit(t, dst, tint, angle, pivot, flip);
            return;
        }
        float k = dst.h / static_cast<float>(th);
        Cmd cmd;
        cmd.texture = t;
        cmd.x = dst.x, cmd.y = dst.y + top * k, cmd.w = dst.w, cmd.h = (bottom - top) * k;
        cmd.sy = top, cmd.sw = tw, cmd.sh = bottom - top;
        cmd.flip = flip;
        Record(cmd, tint);
    }

    bool Text(const std::string& s, float pixelSize, float wrap, bool outline, Color c, DrawPoint at,
              TextAlign align) override {
        const SdlTextCache::Text* t =
            texts.Get(s, static_cast<int>(std::lround(pixelSize)), static_cast<int>(wrap), outline);
        if (!t || !t->fill)
            return false;
        float left = align == TextAlign::Left    ? at.x
                     : align == TextAlign::Right ? at.x - t->w
                                                 : at.x - t->w * 0.5f;
        float top = at.y - t->h * 0.5f;
        // Whole pixels: a text texture drawn at its own size is copied, not resampled.
        left = std::round(left);
        top = std::round(top);
        if (t->outline)
            Blit(t->outline,
                 {left - t->outlinePx, top - t->outlinePx, static_cast<float>(t->ow),
                  static_cast<float>(t->oh)},
                 {0.08f, 0.06f, 0.12f, c.a * 0.9f});
        Blit(t->fill, {left, top, static_cast<float>(t->w), static_cast<float>(t->h)}, c);
        return true;
    }
    float LineWidth(const std::string& s, int pixelSize) override {
        return static_cast<float>(texts.LineWidth(s, pixelSize));
    }
    float WidestWord(const std::string& s, int pixelSize) override {
        return static_cast<float>(texts.WidestWord(s, pixelSize));
    }

    // ---------------------------------------------------------------- carrying out

    // Carries out `cmds` clipped to `base` (none: the whole target) and to `bound` (none: all of
    // it); a command wholly outside `bound` is passed over.
    void Run(const std::vector<Cmd>& cmds, const SDL_Rect* base, const SDL_Rect* bound = nullptr) {
        SDL_Rect limit{};
        if (bound) {
            limit = *bound;
            if (base && !SDL_IntersectRect(base, bound, &limit))
                return;
            base = &limit;
        }
        SDL_RenderSetClipRect(target, base);
        bool hidden = false;
        for (const Cmd& c : cmds) {
            SDL_FRect dst = Rect(c);
            if (hidden && c.kind != Cmd::Clip && c.kind != Cmd::Unclip)
                continue;
            if (bound && c.kind != Cmd::Clip && c.kind != Cmd::Unclip) {
                SDL_Rect touched = Touched(c);
                if (!SDL_HasIntersection(&touched, bound))
                    continue;
            }
            switch (c.kind) {
                case Cmd::Copy: {
                    SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
                    SDL_SetTextureAlphaMod(c.texture, c.a);
                    SDL_Rect src{0, c.sy, c.sw, c.sh};
                    const SDL_Rect* part = c.sw > 0 ? &src : nullptr;
                    if (c.angle == 0.0f && !c.flip) {
                        SDL_RenderCopyF(target, c.texture, part, &dst);
                    } else {
                        SDL_FPoint pivot{c.px, c.py};
                        SDL_RenderCopyExF(target, c.texture, part, &dst, -c.angle, &pivot,
                                          c.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
                    }
                    break;
                }
                case Cmd::Fill:
                    // Opaque fills need no blending, which is most of their cost in software.
                    SDL_SetRenderDrawBlendMode(target, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                    SDL_SetRenderDrawColor(target, c.r, c.g, c.b, c.a);
                    SDL_RenderFillRectF(target, &dst);
                    break;
                case Cmd::FillTurned: {
                    SDL_Vertex v[4];
                    float cx = c.x + c.w / 2, cy = c.y + c.h / 2, rad = -c.angle * 3.14159265f / 180.0f;
                    float xs[4] = {c.x, c.x + c.w, c.x + c.w, c.x}, ys[4] = {c.y, c.y, c.y + c.h, c.y + c.h};
                    for (int i = 0; i < 4; ++i) {
                        float dx = xs[i] - cx, dy = ys[i] - cy;
                        v[i].position = {cx + dx * std::cos(rad) - dy * std::sin(rad),
                                         cy + dx * std::sin(rad) + dy * std::cos(rad)};
                        v[i].color = {c.r, c.g, c.b, c.a};
                        v[i].tex_coord = {0, 0};
                    }
                    int idx[6] = {0, 1, 2, 0, 2, 3};
                    SDL_RenderGeometry(target, nullptr, v, 4, idx, 6);
                    break;
                }
                case Cmd::Clip: {
                    SDL_Rect r{static_cast<int>(c.x), static_cast<int>(c.y), static_cast<int>(c.w),
                               static_cast<int>(c.h)};
                    // SDL takes an empty clip for none at all: what an empty clip holds is
                    // passed over instead.
                    hidden = r.w <= 0 || r.h <= 0 || (bound && !SDL_IntersectRect(&r, bound, &r));
                    if (!hidden)
                        SDL_RenderSetClipRect(target, &r);
                    break;
                }
                case Cmd::Unclip:
                    hidden = false;
                    SDL_RenderSetClipRect(target, base);
                    break;
            }
        }
    }

    // The backdrop lives in a texture of the target's size while the target can draw into one.
    bool BackdropTexture(int w, int h) {
        if (backdrop && backdropW == w && backdropH == h)
            return true;
        if (backdrop)
            SDL_DestroyTexture(backdrop);
        backdrop = nullptr;
        if (!SDL_RenderTargetSupported(target))
            return false;
        backdrop = SDL_CreateTexture(target, format, SDL_TEXTUREACCESS_TARGET, w, h);
        backdropKept = false;
        if (!backdrop)
            return false;
        SDL_SetTextureBlendMode(backdrop, SDL_BLENDMODE_NONE);
        backdropW = w;
        backdropH = h;
        return true;
    }

    // ---------------------------------------------------------------- frame

    void RecordFrame(World& world, const SdlOverlay* overlay) {
        ++frame;
        if (frame % 60 == 0)
            std::erase_if(seen, [this](const auto& e) { return e.second.last < frame - kForgetFrames; });
        back.clear();
        front.clear();
        clips.clear();
        out = &front;
        DrawWalk::Counts counts = walk.Draw(world, *this, overlay);
        stats.sprites = counts.sprites;
        stats.texts = counts.texts;
        stats.uiItems = counts.uiItems;
    }

    bool Draw(World& world, const SdlOverlay* overlay) {
        stats = {};
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(target, &outW, &outH);
        // The world's screen is the target, whatever the front end said before.
        if (world.screenWidth() != outW || world.screenHeight() != outH)
            world.SetScreenSize(outW, outH);
        RecordFrame(world, overlay);
        return Show(outW, outH);
    }

    bool Show(int outW, int outH) {
        bool sameTarget = !invalid && outW == shownW && outH == shownH &&
                          sprites.generation() == shownGeneration &&
                          texts.generation() == shownTextGeneration;
        bool sameBack = sameTarget && back == shownBack;
        FrameSkip::Plan plan = skip.Next(sameBack, sameTarget && front == shownFront);
        if (!plan.draw)
            return false;
        SDL_Rect whole{0, 0, outW, outH};
        bool moving = plan.moving;
        // The areas to draw again: where this frame differs from the one shown, when the target
        // still holds that one; else all of it.
        std::vector<SDL_Rect> areas;
        bool partial = partialRedraw && sameTarget && !moving && Differences(shownBack, back, areas) &&
                       Differences(shownFront, front, areas);
        if (partial) {
            for (SDL_Rect& a : areas)
                if (!SDL_IntersectRect(&a, &whole, &a))
                    a = {};
            std::erase_if(areas, [](const SDL_Rect& a) { return a.w <= 0 || a.h <= 0; });
            Merge(areas, 8);
            // Past half the target, one pass over all of it costs less than many.
            long long sum = 0;
            for (const SDL_Rect& a : areas) sum += AreaOf(a);
            partial = sum * 2 < AreaOf(whole);
        }
        if (!partial)
            areas.assign(1, whole);
        bool kept = !moving && BackdropTexture(outW, outH);
        if (kept && (!sameBack || !backdropKept)) {
            SDL_SetRenderTarget(target, backdrop);
            if (partial && backdropKept)
                for (const SDL_Rect& area : areas) Run(back, nullptr, &area);
            else
                Run(back, nullptr);
            SDL_SetRenderTarget(target, nullptr);
            stats.backdropDrawn = true;
        }
        backdropKept = kept;
        for (const SDL_Rect& area : areas) {
            const SDL_Rect* only = partial ? &area : nullptr;
            if (kept) {
                SDL_RenderSetClipRect(target, nullptr);
                SDL_RenderCopy(target, backdrop, &area, &area);
            } else {
                Run(back, nullptr, only);
                stats.backdropDrawn = true;
            }
            Run(front, nullptr, only);
            stats.areas.push_back({area.x, area.y, area.w, area.h});
        }
        SDL_RenderSetClipRect(target, nullptr);
        SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
        stats.drawn = true;
        shownBack.swap(back);
        shownFront.swap(front);
        shownW = outW;
        shownH = outH;
        shownGeneration = sprites.generation();
        shownTextGeneration = texts.generation();
        invalid = false;
        return true;
    }
};

SdlRenderer::SdlRenderer(SDL_Renderer* target, const std::string& assetsDir, uint32_t pixelFormat)
    : impl_(std::make_unique<Impl>(target, assetsDir, pixelFormat)) {}
SdlRenderer::~SdlRenderer() = default;

bool SdlRenderer::Draw(World& world, const SdlOverlay* overlay) {
    return impl_->Draw(world, overlay);
}
void SdlRenderer::SetPartialRedraw(bool on) {
    impl_->partialRedraw = on;
}
void SdlRenderer::OnShows(ShowsFn fn) {
    if (!fn) {
        impl_->shown = nullptr;
        return;
    }
    impl_->shown = [fn = std::move(fn)](const GameObject& o, const Shown& s) {
        fn(o, s.box.x, s.box.y, s.box.w, s.box.h);
    };
}
void SdlRenderer::OnShown(ShownFn fn) {
    impl_->shown = std::move(fn);
}
void SdlRenderer::OnLaid(LaidFn fn) {
    impl_->laid = std::move(fn);
}
void SdlRenderer::Invalidate() {
    impl_->invalid = true;
}
const SdlRenderer::Stats& SdlRenderer::lastFrame() const {
    return impl_->stats;
}
const std::set<std::string>& SdlRenderer::missingSprites() const {
    return impl_->walk.missingSprites();
}
bool SdlRenderer::SpriteExists(const std::string& name) {
    return impl_->sprites.Exists(name);
}
const std::string& SdlRenderer::fontPath() const {
    return impl_->texts.fontPath();
}
