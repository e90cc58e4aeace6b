#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/Render.h"
#include "platform/Scenery.h"
#include "platform/World.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/sdl/SdlSpriteCache.h"
#include "platform/sdl/SdlTextCache.h"
#include "platform/sdl/SkeletonPose.h"
#include "platform/ui/UI.h"

namespace {

// A figure animated by a skeleton but carrying no sprite of its own is drawn as this body,
// with the weapon of its skin in hand.
const char* const kFigureBody = "Hero";
const char* const kDefaultButton = "button";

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

struct WorldItem {
    enum Kind { Sprite, Figure, Text } kind;
    int order;
    size_t sequence;
    GameObject* object;
};

// Where world and canvas points land in the target.
struct Mapping {
    Viewport view;
    Vector3 cameraPos{0.0f};
    float pixelsPerUnit = 1.0f;
    SDL_FPoint World(Vector3 p) const {
        return {static_cast<float>(view.x) + view.w * 0.5f + (p.x - cameraPos.x) * pixelsPerUnit,
                static_cast<float>(view.y) + view.h * 0.5f - (p.y - cameraPos.y) * pixelsPerUnit};
    }
};

struct CanvasMapping {
    Viewport view;
    float scale = 1.0f;
    Vector2 offset{0.0f};
    static CanvasMapping For(const Viewport& v, Vector2 reference) {
        CanvasMapping m;
        m.view = v;
        m.scale = Canvas::ScaleFor(v.w, v.h, reference);
        m.offset = {(v.w - reference.x * m.scale) * 0.5f, (v.h - reference.y * m.scale) * 0.5f};
        return m;
    }
    SDL_FPoint Point(Vector2 c) const {
        return {static_cast<float>(view.x) + offset.x + c.x * scale,
                static_cast<float>(view.y + view.h) - (offset.y + c.y * scale)};
    }
    SDL_FRect Rect(Vector2 centre, Vector2 size) const {
        SDL_FPoint p = Point(centre);
        return {p.x - size.x * scale * 0.5f, p.y - size.y * scale * 0.5f, size.x * scale, size.y * scale};
    }
};

bool Overlaps(const SDL_FRect& r, const Viewport& v) {
    if (r.w <= 0 || r.h <= 0)
        return false;
    return r.x + r.w >= v.x && r.y + r.h >= v.y && r.x <= v.x + v.w && r.y <= v.y + v.h;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

struct SdlRenderer::Impl {
    SDL_Renderer* target;
    SdlSpriteCache sprites;
    SdlTextCache texts;
    Stats stats;
    std::set<std::string> missing;

    // Sprite sizes drawn in the frame being recorded and in the one before.
    struct SizeKey {
        std::string name;
        int w, h;
        bool operator<(const SizeKey& o) const { return std::tie(name, w, h) < std::tie(o.name, o.w, o.h); }
    };
    std::set<SizeKey> sizes, lastSizes;

    // The frame being recorded: the backdrop (sky and scenery, over the whole target) and the
    // rest (clipped to the game view). `out` points at the one being written.
    std::vector<Cmd> back, front;
    std::vector<Cmd>* out = &front;
    std::vector<SDL_Rect> clips;
    // What the target shows now.
    std::vector<Cmd> shownBack, shownFront;
    int shownW = -1, shownH = -1;
    size_t shownGeneration = 0;
    bool invalid = true;
    // The backdrop as drawn last, when the target can draw into textures.
    SDL_Texture* backdrop = nullptr;
    bool backdropKept = false;  // the texture holds the backdrop shown
    int changedInARow = 0;      // frames in a row whose backdrop differed from the one before
    int backdropW = 0, backdropH = 0;
    Uint32 format;

    // Looks `name` up; a name with no art is noted (and logged the first time).
    bool Known(const std::string& name) {
        if (sprites.Exists(name))
            return true;
        if (missing.insert(name).second)
            Debug::LogWarning("missing sprite \"" + name + "\"");
        return false;
    }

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
    }
    ~Impl() {
        if (backdrop)
            SDL_DestroyTexture(backdrop);
    }

    // ---------------------------------------------------------------- recording

    void Fill(const SDL_FRect& r, Color c) {
        Cmd cmd;
        cmd.kind = Cmd::Fill;
        cmd.x = r.x, cmd.y = r.y, cmd.w = r.w, cmd.h = r.h;
        cmd.r = Channel(c.r), cmd.g = Channel(c.g), cmd.b = Channel(c.b), cmd.a = Channel(c.a);
        out->push_back(cmd);
    }

    void PushClip(SDL_Rect r) {
        if (!clips.empty())
            SDL_IntersectRect(&clips.back(), &r, &r);
        clips.push_back(r);
        ClipCmd();
    }
    void PopClip() {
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
        cmd.r = Channel(tint.r), cmd.g = Channel(tint.g), cmd.b = Channel(tint.b), cmd.a = Channel(tint.a);
        out->push_back(cmd);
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
        cmd.r = Channel(tint.r), cmd.g = Channel(tint.g), cmd.b = Channel(tint.b), cmd.a = Channel(tint.a);
        out->push_back(cmd);
    }

    // Text centred on `centre`, or with its left/right edge there.
    void DrawText(const std::string& s, float pixelSize, int wrap, bool outline, Color c, SDL_FPoint at,
                  TextAlign align) {
        if (s.empty() || pixelSize < 2.0f)
            return;
        const SdlTextCache::Text* t = texts.Get(s, static_cast<int>(std::lround(pixelSize)), wrap, outline);
        if (!t || !t->fill)
            return;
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
        ++stats.texts;
    }

    // The sprite an animator's raised bools select: "<sprite>_<bool>" or, for "isOpened",
    // "<sprite>_open".
    std::string Variant(const std::string& sprite, const Animator* animator) {
        if (!animator)
            return sprite;
        for (auto& [name, on] : animator->bools()) {
            if (!on)
                continue;
            std::vector<std::string> candidates{sprite + "_" + name};
            std::string word = name;
            if (word.size() > 2 && word.rfind("is", 0) == 0)
                word = word.substr(2);
            word = Lower(word);
            candidates.push_back(sprite + "_" + word);
            if (word.size() > 3 && word.ends_with("ed"))
                candidates.push_back(sprite + "_" + word.substr(0, word.size() - 2));
            for (auto& c : candidates)
                if (sprites.Exists(c))
                    return c;
        }
        return sprite;
    }

    // ---------------------------------------------------------------- world

    void Collect(GameObject& o, std::vector<WorldItem>& items,
                 std::vector<std::pair<Canvas*, size_t>>& canvases) {
        if (!o.activeSelf())
            return;
        if (auto* canvas = o.GetComponent<Canvas>(); canvas && canvas->enabled()) {
            canvases.emplace_back(canvas, canvases.size());
            return;
        }
        auto* sr = o.GetComponent<SpriteRenderer>();
        auto* skel = o.GetComponent<SkeletonAnimation>();
        if (sr && sr->enabled() && !sr->sprite.empty())
            items.push_back({WorldItem::Sprite, sr->sortingOrder, items.size(), &o});
        else if (skel && skel->enabled() && !sr)
            // Just in front of what he fights (order 5), so no occupant ever hides his face.
            items.push_back({WorldItem::Figure, 6, items.size(), &o});
        if (auto* wt = o.GetComponent<WorldText>(); wt && wt->enabled() && !wt->text.empty())
            items.push_back({WorldItem::Text, wt->sortingOrder, items.size(), &o});
        for (int i = 0; i < o.transform.childCount(); ++i)
            Collect(*o.transform.GetChild(i)->gameObject(), items, canvases);
    }

    void DrawFigure(GameObject& o, const Mapping& m, const Viewport& bounds) {
        auto* sr = o.GetComponent<SpriteRenderer>();
        auto* skel = o.GetComponent<SkeletonAnimation>();
        if (skel && !skel->enabled())
            skel = nullptr;
        std::string base = sr ? sr->sprite : kFigureBody;
        std::string weapon;
        if (skel && !skel->skin.empty() && skel->skin != "default") {
            if (sprites.Exists(base + "_" + skel->skin))
                base += "_" + skel->skin;
            else if (Known(skel->skin))
                weapon = skel->skin;
        }
        std::string name = Variant(base, o.GetComponent<Animator>());
        Known(name);
        const SdlSpriteCache::Info& info = sprites.Lookup(name);

        Transform& t = o.transform;
        Vector3 scale = t.lossyScale();
        bool boxed = info.boxSize.x > 0 && info.boxSize.y > 0;
        Vector2 own = (boxed ? info.boxSize : info.pixels) / 100.0f;
        Vector2 size = sr && (sr->size.x > 0 || sr->size.y > 0) ? sr->size : own;
        if (size.x <= 0)
            size.x = size.y * own.x / std::max(0.01f, own.y);
        if (size.y <= 0)
            size.y = size.x * own.y / std::max(0.01f, own.x);
        size *= Vector2(std::abs(scale.x), std::abs(scale.y));
        bool flip = (sr && sr->flipX) != (scale.x < 0);
        float facing = info.facing * (flip ? -1.0f : 1.0f);
        Color tint = sr ? sr->color : Color(1.0f);

        SkeletonPose pose;
        if (skel)
            if (const TrackEntry* e = skel->Current(0))
                pose = SkeletonPose::For(e->animation, e->time, e->loop);
        size *= pose.scale;
        tint.a *= pose.alpha;
        Vector3 position = t.position();
        float tile = 0.0f;
        if (auto* layer = o.GetComponent<ParallaxLayer>(); layer && layer->enabled()) {
            position = layer->DrawnAt(m.cameraPos);
            tile = layer->tileWidth;
        }
        Vector3 at = position + Vector3(pose.offset.x * facing * size.y, pose.offset.y * size.y, 0.0f);
        float angle = t.eulerAngles().z - pose.rotation * facing;

        SDL_FPoint p = m.World(at);
        SDL_FRect dst{p.x - info.pivot.x * size.x * m.pixelsPerUnit,
                      p.y - (1.0f - info.pivot.y) * size.y * m.pixelsPerUnit, size.x * m.pixelsPerUnit,
                      size.y * m.pixelsPerUnit};
        if (dst.h < 0.5f || dst.w < 0.5f)
            return;
        if (boxed) {
            // The picture reaches past its box: widen the destination to all of it.
            float kx = dst.w / info.boxSize.x, ky = dst.h / info.boxSize.y;
            dst = {dst.x - info.boxAt.x * kx, dst.y - info.boxAt.y * ky, info.pixels.x * kx,
                   info.pixels.y * ky};
        }
        // A size seen in the last frame too is drawn from a texture of exactly that size; one
        // that changes from frame to frame (a tween) is resampled from the nearest bucket.
        // Its edges are rounded to whole pixels, so that sprites that meet (floors stacked, the
        // copies of a repeating layer) meet without a seam.
        float step = std::round(tile * m.pixelsPerUnit);
        if (tile > 0.0f && std::abs(dst.w - step) <= 1.0f)
            dst.w = step;
        // (Nudged before rounding: two edges a hair apart around a half pixel, such as the top of
        // one floor and the foot of the one above, still land on the same pixel.)
        auto snap = [](float v) { return std::floor(v + 0.5f + 1e-3f); };
        float left = snap(dst.x), top = snap(dst.y);
        SizeKey key{name, static_cast<int>(snap(dst.x + dst.w) - left),
                    static_cast<int>(snap(dst.y + dst.h) - top)};
        if (key.w < 1 || key.h < 1)
            return;
        bool steady = lastSizes.count(key) > 0;
        sizes.insert(key);
        dst = {left, top, static_cast<float>(key.w), static_cast<float>(key.h)};
        SDL_FPoint pivot{p.x - dst.x, p.y - dst.y};
        SDL_Texture* tex = nullptr;
        auto texture = [&] {
            if (!tex)
                tex = steady ? sprites.Exact(name, key.w, key.h)
                             : sprites.Texture(name, static_cast<int>(std::ceil(dst.h)));
            return tex;
        };
        if (tile > 0.0f) {
            // Copies side by side, from the first one that reaches into the target to the last.
            step = std::max(1.0f, step);
            float first = dst.x - std::ceil((dst.x + dst.w - bounds.x) / step) * step;
            for (float x = first; x < bounds.x + bounds.w; x += step) {
                SDL_FRect d{x, dst.y, dst.w, dst.h};
                if (Overlaps(d, bounds) && texture()) {
                    BlitVisible(tex, d, tint, angle, pivot, flip);
                    ++stats.sprites;
                }
            }
            return;
        }
        if (!Overlaps(dst, bounds))
            return;
        if (texture()) {
            BlitVisible(tex, dst, tint, angle, pivot, flip);
        } else {
            // Missing art still shows where the object is.
            Fill(dst, {0.9f * tint.r, 0.3f * tint.g, 0.8f * tint.b, 0.6f * tint.a});
        }
        ++stats.sprites;
        if (weapon.empty())
            return;
        const SdlSpriteCache::Info& w = sprites.Lookup(weapon);
        SDL_Texture* wt = sprites.Texture(weapon, static_cast<int>(std::ceil(dst.h * 0.8f)));
        if (!wt)
            return;
        // Held in the front hand: the grip (the weapon's pivot) sits at 70% across, 40% up.
        float wh = dst.h * 0.8f, ww = wh * w.pixels.x / std::max(1.0f, w.pixels.y);
        float handX = dst.x + (facing > 0 ? 0.72f : 0.28f) * dst.w, handY = dst.y + 0.6f * dst.h;
        SDL_FRect wd{handX - w.pivot.x * ww, handY - (1.0f - w.pivot.y) * wh, ww, wh};
        Blit(wt, wd, tint, angle - (20.0f + pose.weaponSwing) * facing,
             {w.pivot.x * ww, (1.0f - w.pivot.y) * wh}, (facing < 0) != (w.facing < 0));
        ++stats.sprites;
    }

    void DrawWorldText(GameObject& o, const Mapping& m) {
        auto* wt = o.GetComponent<WorldText>();
        float px = wt->fontSize * m.pixelsPerUnit * std::abs(o.transform.lossyScale().y);
        SDL_FPoint p = m.World(o.transform.position());
        if (p.x < m.view.x - 400 || p.x > m.view.x + m.view.w + 400 || p.y < m.view.y - 200 ||
            p.y > m.view.y + m.view.h + 200)
            return;
        DrawText(wt->text, px, 0, true, wt->color, p, TextAlign::Center);
    }

    // ---------------------------------------------------------------- UI

    void DrawImage(const std::string& sprite, Color c, const SDL_FRect& r, float angle, float fill) {
        SDL_Texture* tex = sprite.empty() || !Known(sprite)
                               ? nullptr
                               : sprites.Texture(sprite, static_cast<int>(std::ceil(r.h)));
        fill = std::clamp(fill, 0.0f, 1.0f);
        SDL_FRect dst = r;
        dst.w *= fill;
        if (dst.w <= 0)
            return;
        if (!tex) {
            if (angle == 0.0f) {
                Fill(dst, c);
            } else {
                Cmd cmd;
                cmd.kind = Cmd::FillTurned;
                cmd.x = r.x, cmd.y = r.y, cmd.w = dst.w, cmd.h = r.h;
                cmd.angle = angle;
                cmd.r = Channel(c.r), cmd.g = Channel(c.g), cmd.b = Channel(c.b), cmd.a = Channel(c.a);
                out->push_back(cmd);
            }
            return;
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        int srcW = fill < 1.0f ? std::max(1, static_cast<int>(std::lround(tw * fill))) : 0;
        Blit(tex, dst, c, angle, {r.w / 2, r.h / 2}, false, srcW, fill < 1.0f ? th : 0);
    }

    // The width a label may take: a caption fills most of the button or panel it sits on; a
    // label straight on the canvas may use nearly the whole screen. A label's own rectangle is
    // often sized from a guess at its first text, so it alone would break words apart.
    float RoomAround(GameObject& o, float own, const CanvasMapping& m) {
        Transform* parent = o.transform.parent();
        if (parent && !parent->gameObject()->GetComponent<Canvas>())
            if (auto* pr = parent->gameObject()->GetComponent<UIRect>()) {
                Vector3 ps = parent->lossyScale();
                return pr->size.x * std::abs(ps.x) * m.scale * 0.92f;
            }
        return std::max(own, static_cast<float>(m.view.w) * 0.95f);
    }

    // One line when it fits in `room`; slightly too long, a smaller size on one line; longer
    // still, lines broken at `room` between words, and never a word wider than the room.
    void FitText(const std::string& s, float& px, int& wrap, float room) {
        int size = static_cast<int>(std::lround(px));
        if (size < 2 || room < 1.0f)
            return;
        float line = static_cast<float>(texts.LineWidth(s, size));
        if (line <= room && s.find('\n') == std::string::npos)
            return;
        if (line <= room * 1.35f && s.find('\n') == std::string::npos) {
            px *= room / line;
            return;
        }
        float word = static_cast<float>(texts.WidestWord(s, size));
        if (word > room)
            px *= room / word;
        wrap = static_cast<int>(room);
    }

    void DrawScrollbar(const Scrollbar& bar, const SDL_FRect& r, Color base) {
        Fill(r, {0.1f, 0.1f, 0.2f, 0.35f * base.a});
        bool vertical = r.h >= r.w;
        float frac = std::clamp(bar.size, 0.05f, 1.0f), v = bar.value();
        SDL_FRect h = r;
        if (vertical) {
            h.h = r.h * frac;
            h.y = r.y + (r.h - h.h) * (1.0f - v);
        } else {
            h.w = r.w * frac;
            h.x = r.x + (r.w - h.w) * v;
        }
        Fill(h, {1.0f, 1.0f, 1.0f, 0.85f * base.a});
    }

    void DrawUi(GameObject& o, const CanvasMapping& m) {
        if (!o.activeSelf())
            return;
        Transform& t = o.transform;
        Vector3 pos = t.position(), scale = t.lossyScale();
        Vector2 centre{pos.x, pos.y};
        auto* rect = o.GetComponent<UIRect>();
        Vector2 size = (rect ? rect->size : Vector2(100.0f)) * Vector2(std::abs(scale.x), std::abs(scale.y));
        float angle = t.eulerAngles().z;

        auto* button = o.GetComponent<Button>();
        if (button && !button->enabled())
            button = nullptr;
        Color look(1.0f);
        Vector2 drawSize = size;
        if (button && !button->interactable) {
            look = {0.55f, 0.55f, 0.6f, 0.75f};
        } else if (button && button->pressed) {
            look = {0.78f, 0.78f, 0.78f, 1.0f};
            drawSize *= 0.95f;
        }
        SDL_FRect r = m.Rect(centre, drawSize);
        bool visible = Overlaps(r, m.view);

        if (auto* image = o.GetComponent<Image>(); image && image->enabled() && visible) {
            DrawImage(image->sprite, image->color * look, r, angle, image->fillAmount);
            ++stats.uiItems;
        } else if (button && visible) {
            DrawImage(kDefaultButton, look, r, angle, 1.0f);
            ++stats.uiItems;
        }
        if (auto* bar = o.GetComponent<Scrollbar>(); bar && bar->enabled() && visible) {
            DrawScrollbar(*bar, r, look);
            ++stats.uiItems;
        }
        if (auto* text = o.GetComponent<UIText>(); text && text->enabled() && !text->text.empty()) {
            float px = text->fontSize * m.scale * std::abs(scale.y);
            int wrap = 0;
            if (rect)
                FitText(text->text, px, wrap, RoomAround(o, r.w, m));
            SDL_FPoint at = m.Point(centre);
            if (rect && text->alignment == TextAlign::Left)
                at.x = r.x;
            if (rect && text->alignment == TextAlign::Right)
                at.x = r.x + r.w;
            // Wrapped lines are centred as a block; a single line keeps its alignment.
            DrawText(text->text, px, wrap, false, text->color * Color(1, 1, 1, look.a), at, text->alignment);
            ++stats.uiItems;
        }

        // A scroll list shows only what lies inside its own rectangle (or its parent's).
        bool clipped = false;
        if (auto* list = o.GetComponent<ScrollLayout>(); list && list->enabled()) {
            UIRect* area = rect;
            Transform* parent = t.parent();
            if (!area && parent)
                area = parent->gameObject()->GetComponent<UIRect>();
            if (area) {
                Vector3 ap = area->transform().position(), as = area->transform().lossyScale();
                SDL_FRect a = m.Rect({ap.x, ap.y}, area->size * Vector2(std::abs(as.x), std::abs(as.y)));
                PushClip({static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                          static_cast<int>(std::ceil(a.w)), static_cast<int>(std::ceil(a.h))});
                clipped = true;
            }
        }
        for (int i = 0; i < t.childCount(); ++i) DrawUi(*t.GetChild(i)->gameObject(), m);
        if (clipped)
            PopClip();
    }

    // ---------------------------------------------------------------- overlay

    void DrawOverlay(const SdlOverlay& overlay, const Viewport& v) {
        CanvasMapping m = CanvasMapping::For(v, SdlOverlay::kCanvas);
        if (overlay.bannerVisible() && !overlay.fullScreenVisible()) {
            auto b = SdlOverlay::Banner();
            SDL_FRect r = m.Rect(b.centre, b.size);
            Fill(r, {0.97f, 0.95f, 0.85f, 1.0f});
            Fill({r.x, r.y, r.w, 4.0f * m.scale}, {0.85f, 0.6f, 0.1f, 1.0f});
            DrawText(overlay.bannerText().empty() ? "Ad" : overlay.bannerText(), 56.0f * m.scale, 0, false,
                     {0.2f, 0.15f, 0.1f, 1.0f}, m.Point(b.centre), TextAlign::Center);
        }
        if (!overlay.fullScreenVisible())
            return;
        Fill({static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.w),
              static_cast<float>(v.h)},
             {0.08f, 0.07f, 0.14f, 0.96f});
        SDL_FRect panel = m.Rect({540.0f, 960.0f}, {880.0f, 1100.0f});
        Fill(panel, {0.95f, 0.75f, 0.2f, 1.0f});
        SDL_FRect inner = m.Rect({540.0f, 960.0f}, {840.0f, 1060.0f});
        Fill(inner, {0.25f, 0.2f, 0.45f, 1.0f});
        DrawText("AD", 260.0f * m.scale, 0, true, {1.0f, 0.85f, 0.3f, 1.0f}, m.Point({540.0f, 1150.0f}),
                 TextAlign::Center);
        DrawText(overlay.fullScreenTitle(), 70.0f * m.scale, static_cast<int>(800 * m.scale), false,
                 {1, 1, 1, 1}, m.Point({540.0f, 880.0f}), TextAlign::Center);
        std::string count = overlay.CountdownText();
        DrawText(count.empty() ? "Thanks for watching" : "Reward in " + count, 64.0f * m.scale, 0, false,
                 {0.9f, 0.9f, 1.0f, 1.0f}, m.Point({540.0f, 700.0f}), TextAlign::Center);
        auto c = SdlOverlay::CloseButton();
        SDL_FRect cr = m.Rect(c.centre, c.size);
        // Closing early is allowed but forfeits a reward: the button stays dim until then.
        float a = count.empty() ? 1.0f : 0.5f;
        Fill(cr, {0.0f, 0.0f, 0.0f, 0.6f * a});
        DrawText("X", 80.0f * m.scale, 0, false, {1, 1, 1, a}, m.Point(c.centre), TextAlign::Center);
    }

    // ---------------------------------------------------------------- carrying out

    void Run(const std::vector<Cmd>& cmds, const SDL_Rect* base) {
        SDL_RenderSetClipRect(target, base);
        for (const Cmd& c : cmds) {
            SDL_FRect dst = Rect(c);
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
                    SDL_RenderSetClipRect(target, &r);
                    break;
                }
                case Cmd::Unclip:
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

    void Record(World& world, const Viewport& v, const SdlOverlay* overlay, int outW, int outH) {
        lastSizes.swap(sizes);
        sizes.clear();
        back.clear();
        front.clear();
        clips.clear();
        std::vector<WorldItem> items;
        std::vector<std::pair<Canvas*, size_t>> canvases;
        for (auto& root : world.roots()) Collect(*root, items, canvases);

        // The backdrop covers the whole target, so letterbox bars show more of the same sky.
        out = &back;
        Camera* camera = Camera::main();
        Color bg = camera ? camera->backgroundColor : Color(0.25f, 0.55f, 0.85f, 1.0f);
        // A gentle sky: the camera's colour at the top of the view, lighter towards the ground.
        const int bands = 32;
        float bandH = v.h / static_cast<float>(bands);
        int below = static_cast<int>(std::ceil((v.y) / bandH));
        int above = static_cast<int>(std::ceil((outH - v.y - v.h) / bandH));
        for (int band = -below; band < bands + above; ++band) {
            float k = std::clamp(band / static_cast<float>(bands - 1), 0.0f, 1.0f);
            Color c = bg + (Color(1.0f) - bg) * (0.35f * k);
            c.a = 1.0f;
            float y0 = std::round(v.y + bandH * band), y1 = std::round(v.y + bandH * (band + 1));
            Fill({0.0f, y0, static_cast<float>(outW), y1 - y0}, c);
        }

        out = &front;
        PushClip({v.x, v.y, v.w, v.h});
        if (camera) {
            Mapping m;
            m.view = v;
            m.cameraPos = camera->transform().position();
            m.pixelsPerUnit = v.h / (2.0f * std::max(0.01f, camera->orthographicSize));
            std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
                return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
            });
            // Scenery (negative orders) spans the whole target; the ground floor of play (order
            // 0: the towers' floors) is kept with it, inside the view, since it too seldom moves.
            Viewport whole{0, 0, outW, outH};
            bool inView = false;
            for (auto& item : items) {
                out = item.order <= 0 ? &back : &front;
                if (item.order == 0 && !inView) {
                    Cmd clip;
                    clip.kind = Cmd::Clip;
                    clip.x = static_cast<float>(v.x), clip.y = static_cast<float>(v.y);
                    clip.w = static_cast<float>(v.w), clip.h = static_cast<float>(v.h);
                    back.push_back(clip);
                    inView = true;
                }
                if (item.kind == WorldItem::Text)
                    DrawWorldText(*item.object, m);
                else
                    DrawFigure(*item.object, m, item.order < 0 ? whole : v);
            }
            out = &front;
        }

        std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) {
            return a.first->sortingOrder != b.first->sortingOrder
                       ? a.first->sortingOrder < b.first->sortingOrder
                       : a.second < b.second;
        });
        for (auto& [canvas, _] : canvases) {
            CanvasMapping m = CanvasMapping::For(v, canvas->referenceResolution);
            GameObject& o = *canvas->gameObject();
            for (int i = 0; i < o.transform.childCount(); ++i)
                DrawUi(*o.transform.GetChild(i)->gameObject(), m);
        }
        if (overlay)
            DrawOverlay(*overlay, v);
        PopClip();
    }

    bool Draw(World& world, const Viewport& v, const SdlOverlay* overlay) {
        stats = {};
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(target, &outW, &outH);
        Record(world, v, overlay, outW, outH);
        return Show(v, outW, outH);
    }

    bool Show(const Viewport& v, int outW, int outH) {
        bool sameTarget =
            !invalid && outW == shownW && outH == shownH && sprites.generation() == shownGeneration;
        bool sameBack = sameTarget && back == shownBack;
        if (sameBack && front == shownFront) {
            changedInARow = 0;
            return false;
        }
        SDL_Rect view{v.x, v.y, v.w, v.h};
        // While the backdrop changes frame after frame (a pan), keeping it would only add a copy.
        changedInARow = sameBack ? 0 : changedInARow + 1;
        bool moving = changedInARow > 2;
        if (moving) {
            Run(back, nullptr);
            stats.backdropDrawn = true;
            backdropKept = false;
        } else if (BackdropTexture(outW, outH)) {
            if (!sameBack || !backdropKept) {
                SDL_SetRenderTarget(target, backdrop);
                Run(back, nullptr);
                SDL_SetRenderTarget(target, nullptr);
                stats.backdropDrawn = true;
                backdropKept = true;
            }
            SDL_RenderSetClipRect(target, nullptr);
            SDL_RenderCopy(target, backdrop, nullptr, nullptr);
        } else {
            Run(back, nullptr);
            stats.backdropDrawn = true;
        }
        Run(front, &view);
        SDL_RenderSetClipRect(target, nullptr);
        SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
        stats.drawn = true;
        shownBack.swap(back);
        shownFront.swap(front);
        shownW = outW;
        shownH = outH;
        shownGeneration = sprites.generation();
        invalid = false;
        return true;
    }
};

SdlRenderer::SdlRenderer(SDL_Renderer* target, const std::string& assetsDir, uint32_t pixelFormat)
    : impl_(std::make_unique<Impl>(target, assetsDir, pixelFormat)) {}
SdlRenderer::~SdlRenderer() = default;

bool SdlRenderer::Draw(World& world, const Viewport& view, const SdlOverlay* overlay) {
    return impl_->Draw(world, view, overlay);
}
void SdlRenderer::Invalidate() {
    impl_->invalid = true;
}
const SdlRenderer::Stats& SdlRenderer::lastFrame() const {
    return impl_->stats;
}
const std::set<std::string>& SdlRenderer::missingSprites() const {
    return impl_->missing;
}
bool SdlRenderer::SpriteExists(const std::string& name) {
    return impl_->sprites.Exists(name);
}
const std::string& SdlRenderer::fontPath() const {
    return impl_->texts.fontPath();
}
