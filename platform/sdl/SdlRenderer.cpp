#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <vector>

#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/Render.h"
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
    std::vector<SDL_Rect> clips;
    std::set<std::string> missing;

    // Looks `name` up; a name with no art is noted (and logged the first time).
    bool Known(const std::string& name) {
        if (sprites.Exists(name))
            return true;
        if (missing.insert(name).second)
            Debug::LogWarning("missing sprite \"" + name + "\"");
        return false;
    }

    Impl(SDL_Renderer* t, const std::string& assetsDir)
        : target(t), sprites(t, FileUtil::Join(assetsDir, "sprites")), texts(t, assetsDir) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
    }

    // ---------------------------------------------------------------- helpers

    void Fill(const SDL_FRect& r, Color c) {
        SDL_SetRenderDrawColor(target, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
        SDL_RenderFillRectF(target, &r);
    }

    void PushClip(SDL_Rect r) {
        if (!clips.empty())
            SDL_IntersectRect(&clips.back(), &r, &r);
        clips.push_back(r);
        SDL_RenderSetClipRect(target, &clips.back());
    }
    void PopClip() {
        clips.pop_back();
        SDL_RenderSetClipRect(target, clips.empty() ? nullptr : &clips.back());
    }

    void Tint(SDL_Texture* t, Color c) {
        SDL_SetTextureColorMod(t, Channel(c.r), Channel(c.g), Channel(c.b));
        SDL_SetTextureAlphaMod(t, Channel(c.a));
    }

    // Draws a texture into `dst`, turned `ccwDegrees` about `pivot` (a point inside dst).
    void Blit(SDL_Texture* t, const SDL_FRect& dst, float ccwDegrees, SDL_FPoint pivot, bool flip,
              const SDL_Rect* src = nullptr) {
        SDL_RenderCopyExF(target, t, src, &dst, -ccwDegrees, &pivot,
                          flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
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
        if (t->outline) {
            Tint(t->outline, {0.08f, 0.06f, 0.12f, c.a * 0.9f});
            SDL_FRect o{left - t->outlinePx, top - t->outlinePx, static_cast<float>(t->ow),
                        static_cast<float>(t->oh)};
            SDL_RenderCopyF(target, t->outline, nullptr, &o);
        }
        Tint(t->fill, c);
        SDL_FRect d{left, top, static_cast<float>(t->w), static_cast<float>(t->h)};
        SDL_RenderCopyF(target, t->fill, nullptr, &d);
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
            items.push_back({WorldItem::Figure, 5, items.size(), &o});
        if (auto* wt = o.GetComponent<WorldText>(); wt && wt->enabled() && !wt->text.empty())
            items.push_back({WorldItem::Text, wt->sortingOrder, items.size(), &o});
        for (int i = 0; i < o.transform.childCount(); ++i)
            Collect(*o.transform.GetChild(i)->gameObject(), items, canvases);
    }

    void DrawFigure(GameObject& o, const Mapping& m) {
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
        Vector2 own = info.pixels / 100.0f;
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
        Vector3 at = t.position() + Vector3(pose.offset.x * facing * size.y, pose.offset.y * size.y, 0.0f);
        float angle = t.eulerAngles().z - pose.rotation * facing;

        SDL_FPoint p = m.World(at);
        SDL_FRect dst{p.x - info.pivot.x * size.x * m.pixelsPerUnit,
                      p.y - (1.0f - info.pivot.y) * size.y * m.pixelsPerUnit, size.x * m.pixelsPerUnit,
                      size.y * m.pixelsPerUnit};
        if (!Overlaps(dst, m.view) || dst.h < 0.5f)
            return;
        SDL_FPoint pivot{info.pivot.x * dst.w, (1.0f - info.pivot.y) * dst.h};
        if (SDL_Texture* tex = sprites.Texture(name, static_cast<int>(std::ceil(dst.h)))) {
            Tint(tex, tint);
            Blit(tex, dst, angle, pivot, flip);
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
        Tint(wt, tint);
        Blit(wt, wd, angle - (20.0f + pose.weaponSwing) * facing, {w.pivot.x * ww, (1.0f - w.pivot.y) * wh},
             (facing < 0) != (w.facing < 0));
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
                // A plain rectangle that turns: use a white sprite-less quad.
                SDL_Vertex v[4];
                float cx = r.x + r.w / 2, cy = r.y + r.h / 2, rad = -angle * 3.14159265f / 180.0f;
                float xs[4] = {r.x, r.x + dst.w, r.x + dst.w, r.x}, ys[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
                for (int i = 0; i < 4; ++i) {
                    float dx = xs[i] - cx, dy = ys[i] - cy;
                    v[i].position = {cx + dx * std::cos(rad) - dy * std::sin(rad),
                                     cy + dx * std::sin(rad) + dy * std::cos(rad)};
                    v[i].color = {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
                    v[i].tex_coord = {0, 0};
                }
                int idx[6] = {0, 1, 2, 0, 2, 3};
                SDL_RenderGeometry(target, nullptr, v, 4, idx, 6);
            }
            return;
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(tw * fill))), th};
        Tint(tex, c);
        Blit(tex, dst, angle, {r.w / 2, r.h / 2}, false, fill < 1.0f ? &src : nullptr);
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

    // ---------------------------------------------------------------- frame

    void Draw(World& world, const Viewport& v, const SdlOverlay* overlay) {
        stats = {};
        SDL_RenderSetClipRect(target, nullptr);
        SDL_SetRenderDrawColor(target, 0, 0, 0, 255);
        SDL_RenderClear(target);
        clips.clear();
        PushClip({v.x, v.y, v.w, v.h});

        std::vector<WorldItem> items;
        std::vector<std::pair<Canvas*, size_t>> canvases;
        for (auto& root : world.roots()) Collect(*root, items, canvases);

        Camera* camera = Camera::main();
        Color bg = camera ? camera->backgroundColor : Color(0.25f, 0.55f, 0.85f, 1.0f);
        // A gentle sky: the camera's colour at the top, lighter towards the ground.
        for (int band = 0; band < 32; ++band) {
            float k = band / 31.0f;
            Color c = bg + (Color(1.0f) - bg) * (0.35f * k);
            c.a = 1.0f;
            Fill({static_cast<float>(v.x), v.y + v.h * band / 32.0f, static_cast<float>(v.w),
                  v.h / 32.0f + 1.0f},
                 c);
        }
        if (camera) {
            Mapping m;
            m.view = v;
            m.cameraPos = camera->transform().position();
            m.pixelsPerUnit = v.h / (2.0f * std::max(0.01f, camera->orthographicSize));
            std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
                return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
            });
            for (auto& item : items) {
                if (item.kind == WorldItem::Text)
                    DrawWorldText(*item.object, m);
                else
                    DrawFigure(*item.object, m);
            }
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
};

SdlRenderer::SdlRenderer(SDL_Renderer* target, const std::string& assetsDir)
    : impl_(std::make_unique<Impl>(target, assetsDir)) {}
SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::Draw(World& world, const Viewport& view, const SdlOverlay* overlay) {
    impl_->Draw(world, view, overlay);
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
