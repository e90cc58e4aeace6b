#include "platform/web/WebRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/Render.h"
#include "platform/Scenery.h"
#include "platform/World.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/sdl/SkeletonPose.h"
#include "platform/ui/UI.h"
#include "platform/web/WebBridge.h"

namespace {

const char* const kFigureBody = "Hero";
const char* const kDefaultButton = "button";

struct FPoint {
    float x, y;
};
struct FRect {
    float x, y, w, h;
};

struct WorldItem {
    enum Kind { Sprite, Figure, Text } kind;
    int order;
    size_t sequence;
    GameObject* object;
};

struct Mapping {
    Viewport view;
    Vector3 cameraPos{0.0f};
    float pixelsPerUnit = 1.0f;
    FPoint World(Vector3 p) const {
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
    FPoint Point(Vector2 c) const {
        return {static_cast<float>(view.x) + offset.x + c.x * scale,
                static_cast<float>(view.y + view.h) - (offset.y + c.y * scale)};
    }
    FRect Rect(Vector2 centre, Vector2 size) const {
        FPoint p = Point(centre);
        return {p.x - size.x * scale * 0.5f, p.y - size.y * scale * 0.5f, size.x * scale, size.y * scale};
    }
};

bool Overlaps(const FRect& r, const Viewport& v) {
    return r.x + r.w >= v.x && r.y + r.h >= v.y && r.x <= v.x + v.w && r.y <= v.y + v.h;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string Attribute(const std::string& root, const std::string& name) {
    for (size_t at = root.find(name); at != std::string::npos; at = root.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(root[at - 1])))
            continue;
        size_t eq = root.find_first_not_of(" \t\r\n", at + name.size());
        if (eq == std::string::npos || root[eq] != '=')
            continue;
        size_t q = root.find_first_not_of(" \t\r\n", eq + 1);
        if (q == std::string::npos || (root[q] != '"' && root[q] != '\''))
            continue;
        size_t end = root.find(root[q], q + 1);
        if (end != std::string::npos)
            return root.substr(q + 1, end - q - 1);
    }
    return {};
}

float Number(const std::string& text, float fallback) {
    try {
        return text.empty() ? fallback : std::stof(text);
    } catch (...) {
        return fallback;
    }
}

WebBridge::Align ToAlign(TextAlign a) {
    return a == TextAlign::Left    ? WebBridge::Align::Left
           : a == TextAlign::Right ? WebBridge::Align::Right
                                   : WebBridge::Align::Center;
}

}  // namespace

struct WebRenderer::Impl {
    std::map<std::string, Sprite> sprites;
    Sprite none;
    mutable std::set<std::string> missing;
    std::vector<FRect> clips;

    explicit Impl(const std::string& assetsDir) {
        namespace fs = std::filesystem;
        std::error_code ec;
        int id = 1;
        for (const auto& e : fs::directory_iterator(FileUtil::Join(assetsDir, "sprites"), ec)) {
            if (e.path().extension() != ".svg")
                continue;
            auto text = FileUtil::ReadText(e.path().string());
            if (!text)
                continue;
            auto start = text->find("<svg");
            if (start == std::string::npos)
                continue;
            auto end = text->find('>', start);
            std::string root =
                text->substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
            Sprite s;
            s.id = id++;
            s.pixels = {Number(Attribute(root, "width"), 100.0f), Number(Attribute(root, "height"), 100.0f)};
            std::string pivot = Attribute(root, "data-pivot");
            if (!pivot.empty()) {
                auto space = pivot.find(' ');
                s.pivot = {Number(pivot.substr(0, space), 0.5f),
                           space == std::string::npos ? 0.5f : Number(pivot.substr(space + 1), 0.5f)};
            }
            if (Attribute(root, "data-facing") == "left")
                s.facing = -1.0f;
            std::istringstream box(Attribute(root, "data-box"));
            float bx = 0, by = 0, bw = 0, bh = 0;
            if (box >> bx >> by >> bw >> bh && bw > 0 && bh > 0) {
                s.boxAt = {bx, by};
                s.boxSize = {bw, bh};
            }
            WebBridge::SpriteLoad(s.id, *text);
            sprites.emplace(e.path().stem().string(), s);
        }
    }

    const Sprite& Lookup(const std::string& name) const {
        auto it = sprites.find(name);
        return it == sprites.end() ? none : it->second;
    }
    bool Exists(const std::string& name) const { return sprites.count(name) > 0; }
    bool Known(const std::string& name) const {
        if (Exists(name))
            return true;
        if (missing.insert(name).second)
            Debug::LogWarning("missing sprite \"" + name + "\"");
        return false;
    }

    void Fill(const FRect& r, Color c) { WebBridge::CanvasFill(r.x, r.y, r.w, r.h, c.r, c.g, c.b, c.a); }
    void PushClip(FRect r) {
        if (!clips.empty()) {
            const FRect& o = clips.back();
            float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
            float x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
            r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
        clips.push_back(r);
        WebBridge::CanvasClip(r.x, r.y, r.w, r.h);
    }
    void PopClip() {
        clips.pop_back();
        WebBridge::CanvasUnclip();
    }

    void DrawText(const std::string& s, float px, float wrap, bool outline, Color c, FPoint at,
                  TextAlign align) {
        if (s.empty() || px < 2.0f)
            return;
        WebBridge::CanvasText(s, px, wrap, outline, c.r, c.g, c.b, c.a, at.x, at.y, ToAlign(align));
    }

    std::string Variant(const std::string& sprite, const Animator* animator) const {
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
                if (Exists(c))
                    return c;
        }
        return sprite;
    }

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

    void DrawFigure(GameObject& o, const Mapping& m, const Viewport& bounds) {
        auto* sr = o.GetComponent<SpriteRenderer>();
        auto* skel = o.GetComponent<SkeletonAnimation>();
        if (skel && !skel->enabled())
            skel = nullptr;
        std::string base = sr ? sr->sprite : kFigureBody;
        std::string weapon;
        if (skel && !skel->skin.empty() && skel->skin != "default") {
            if (Exists(base + "_" + skel->skin))
                base += "_" + skel->skin;
            else if (Known(skel->skin))
                weapon = skel->skin;
        }
        std::string name = Variant(base, o.GetComponent<Animator>());
        Known(name);
        const Sprite& info = Lookup(name);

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

        FPoint p = m.World(at);
        FRect dst{p.x - info.pivot.x * size.x * m.pixelsPerUnit,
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
        // Edges on whole pixels, so that sprites that meet (floors stacked, the copies of a
        // repeating layer) meet without a seam; nudged so two edges a hair apart around a half
        // pixel land on the same one.
        float step = std::round(tile * m.pixelsPerUnit);
        if (tile > 0.0f && std::abs(dst.w - step) <= 1.0f)
            dst.w = step;
        auto snap = [](float v) { return std::floor(v + 0.5f + 1e-3f); };
        float left = snap(dst.x), top = snap(dst.y);
        dst = {left, top, snap(dst.x + dst.w) - left, snap(dst.y + dst.h) - top};
        if (dst.w < 1 || dst.h < 1)
            return;
        FPoint pivot{p.x - dst.x, p.y - dst.y};
        if (tile > 0.0f) {
            // Copies side by side, from the first one that reaches into the target to the last.
            step = std::max(1.0f, step);
            float first = dst.x - std::ceil((dst.x + dst.w - bounds.x) / step) * step;
            for (float x = first; x < bounds.x + bounds.w; x += step) {
                FRect d{x, dst.y, dst.w, dst.h};
                if (Overlaps(d, bounds) && info.id)
                    WebBridge::CanvasSprite(info.id, d.x, d.y, d.w, d.h, angle, pivot.x, pivot.y, flip,
                                            tint.r, tint.g, tint.b, tint.a, 1.0f);
            }
            return;
        }
        if (!Overlaps(dst, bounds))
            return;
        if (info.id)
            WebBridge::CanvasSprite(info.id, dst.x, dst.y, dst.w, dst.h, angle, pivot.x, pivot.y, flip,
                                    tint.r, tint.g, tint.b, tint.a, 1.0f);
        else
            Fill(dst, {0.9f * tint.r, 0.3f * tint.g, 0.8f * tint.b, 0.6f * tint.a});
        if (weapon.empty())
            return;
        const Sprite& w = Lookup(weapon);
        if (!w.id)
            return;
        // Held in the front hand: the grip (the weapon's pivot) sits at 70% across, 40% up.
        float wh = dst.h * 0.8f, ww = wh * w.pixels.x / std::max(1.0f, w.pixels.y);
        float handX = dst.x + (facing > 0 ? 0.72f : 0.28f) * dst.w, handY = dst.y + 0.6f * dst.h;
        FRect wd{handX - w.pivot.x * ww, handY - (1.0f - w.pivot.y) * wh, ww, wh};
        WebBridge::CanvasSprite(w.id, wd.x, wd.y, wd.w, wd.h, angle - (20.0f + pose.weaponSwing) * facing,
                                w.pivot.x * ww, (1.0f - w.pivot.y) * wh, (facing < 0) != (w.facing < 0),
                                tint.r, tint.g, tint.b, tint.a, 1.0f);
    }

    void DrawWorldText(GameObject& o, const Mapping& m) {
        auto* wt = o.GetComponent<WorldText>();
        float px = wt->fontSize * m.pixelsPerUnit * std::abs(o.transform.lossyScale().y);
        FPoint p = m.World(o.transform.position());
        if (p.x < m.view.x - 400 || p.x > m.view.x + m.view.w + 400 || p.y < m.view.y - 200 ||
            p.y > m.view.y + m.view.h + 200)
            return;
        DrawText(wt->text, px, 0, true, wt->color, p, TextAlign::Center);
    }

    void DrawImage(const std::string& sprite, Color c, const FRect& r, float angle, float fill) {
        const Sprite* s = sprite.empty() || !Known(sprite) ? nullptr : &Lookup(sprite);
        fill = std::clamp(fill, 0.0f, 1.0f);
        if (r.w * fill <= 0)
            return;
        if (!s || !s->id) {
            if (angle == 0.0f)
                Fill({r.x, r.y, r.w * fill, r.h}, c);
            else
                WebBridge::CanvasFillTurned(r.x + r.w / 2, r.y + r.h / 2, r.w * fill, r.h, angle, c.r, c.g,
                                            c.b, c.a);
            return;
        }
        WebBridge::CanvasSprite(s->id, r.x, r.y, r.w, r.h, angle, r.w / 2, r.h / 2, false, c.r, c.g, c.b, c.a,
                                fill);
    }

    float RoomAround(GameObject& o, float own, const CanvasMapping& m) {
        Transform* parent = o.transform.parent();
        if (parent && !parent->gameObject()->GetComponent<Canvas>())
            if (auto* pr = parent->gameObject()->GetComponent<UIRect>()) {
                Vector3 ps = parent->lossyScale();
                return pr->size.x * std::abs(ps.x) * m.scale * 0.92f;
            }
        return std::max(own, static_cast<float>(m.view.w) * 0.95f);
    }

    static float WidestWord(const std::string& s, float px) {
        float widest = 0;
        size_t start = 0;
        while (start < s.size()) {
            size_t end = s.find_first_of(" \n", start);
            if (end == std::string::npos)
                end = s.size();
            if (end > start)
                widest = std::max(widest, WebBridge::TextWidth(s.substr(start, end - start), px));
            start = end + 1;
        }
        return widest;
    }

    // One line when it fits; slightly too long, a smaller size; longer still, lines broken at
    // `room` between words, and never a word wider than the room.
    void FitText(const std::string& s, float& px, float& wrap, float room) {
        if (px < 2 || room < 1.0f)
            return;
        float line = WebBridge::TextWidth(s, std::round(px));
        bool oneLine = s.find('\n') == std::string::npos;
        if (line <= room && oneLine)
            return;
        if (line <= room * 1.35f && oneLine) {
            px *= room / line;
            return;
        }
        float word = WidestWord(s, std::round(px));
        if (word > room)
            px *= room / word;
        wrap = room;
    }

    void DrawScrollbar(const Scrollbar& bar, const FRect& r, Color base) {
        Fill(r, {0.1f, 0.1f, 0.2f, 0.35f * base.a});
        bool vertical = r.h >= r.w;
        float frac = std::clamp(bar.size, 0.05f, 1.0f), v = bar.value();
        FRect h = r;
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
        FRect r = m.Rect(centre, drawSize);
        bool visible = Overlaps(r, m.view);

        if (auto* image = o.GetComponent<Image>(); image && image->enabled() && visible)
            DrawImage(image->sprite, image->color * look, r, angle, image->fillAmount);
        else if (button && visible)
            DrawImage(kDefaultButton, look, r, angle, 1.0f);
        if (auto* bar = o.GetComponent<Scrollbar>(); bar && bar->enabled() && visible)
            DrawScrollbar(*bar, r, look);
        if (auto* text = o.GetComponent<UIText>(); text && text->enabled() && !text->text.empty()) {
            float px = text->fontSize * m.scale * std::abs(scale.y);
            float wrap = 0;
            if (rect)
                FitText(text->text, px, wrap, RoomAround(o, r.w, m));
            FPoint at = m.Point(centre);
            if (rect && text->alignment == TextAlign::Left)
                at.x = r.x;
            if (rect && text->alignment == TextAlign::Right)
                at.x = r.x + r.w;
            DrawText(text->text, std::round(px), wrap, false, text->color * Color(1, 1, 1, look.a), at,
                     text->alignment);
        }

        bool clipped = false;
        if (auto* list = o.GetComponent<ScrollLayout>(); list && list->enabled()) {
            UIRect* area = rect;
            Transform* parent = t.parent();
            if (!area && parent)
                area = parent->gameObject()->GetComponent<UIRect>();
            if (area) {
                Vector3 ap = area->transform().position(), as = area->transform().lossyScale();
                PushClip(m.Rect({ap.x, ap.y}, area->size * Vector2(std::abs(as.x), std::abs(as.y))));
                clipped = true;
            }
        }
        for (int i = 0; i < t.childCount(); ++i) DrawUi(*t.GetChild(i)->gameObject(), m);
        if (clipped)
            PopClip();
    }

    void DrawOverlay(const SdlOverlay& overlay, const Viewport& v) {
        CanvasMapping m = CanvasMapping::For(v, SdlOverlay::kCanvas);
        if (!overlay.bannerVisible() || overlay.fullScreenVisible())
            return;
        auto b = SdlOverlay::Banner();
        FRect r = m.Rect(b.centre, b.size);
        Fill(r, {0.97f, 0.95f, 0.85f, 1.0f});
        Fill({r.x, r.y, r.w, 4.0f * m.scale}, {0.85f, 0.6f, 0.1f, 1.0f});
        DrawText(overlay.bannerText().empty() ? "Ad" : overlay.bannerText(), 56.0f * m.scale, 0, false,
                 {0.2f, 0.15f, 0.1f, 1.0f}, m.Point(b.centre), TextAlign::Center);
    }

    void Draw(World& world, int cw, int ch, const Viewport& v, const SdlOverlay* overlay) {
        WebBridge::CanvasBegin(cw, ch);
        clips.clear();
        std::vector<WorldItem> items;
        std::vector<std::pair<Canvas*, size_t>> canvases;
        for (auto& root : world.roots()) Collect(*root, items, canvases);

        // The sky covers the whole page, so the bars beside the view show more of it: the
        // camera's colour at the top of the view, lighter towards the ground.
        Camera* camera = Camera::main();
        Color bg = camera ? camera->backgroundColor : Color(0.25f, 0.55f, 0.85f, 1.0f);
        const int bands = 32;
        float bandH = v.h / static_cast<float>(bands);
        int below = static_cast<int>(std::ceil(v.y / bandH));
        int above = static_cast<int>(std::ceil((ch - v.y - v.h) / bandH));
        for (int band = -below; band < bands + above; ++band) {
            float k = std::clamp(band / static_cast<float>(bands - 1), 0.0f, 1.0f);
            Color c = bg + (Color(1.0f) - bg) * (0.35f * k);
            c.a = 1.0f;
            float y0 = std::round(v.y + bandH * band), y1 = std::round(v.y + bandH * (band + 1));
            Fill({0.0f, y0, static_cast<float>(cw), y1 - y0}, c);
        }

        bool inView = false;
        auto clipToView = [&] {
            if (!inView)
                PushClip({static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.w),
                          static_cast<float>(v.h)});
            inView = true;
        };
        if (camera) {
            Mapping m;
            m.view = v;
            m.cameraPos = camera->transform().position();
            m.pixelsPerUnit = v.h / (2.0f * std::max(0.01f, camera->orthographicSize));
            std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
                return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
            });
            // Scenery (negative orders) spans the whole page; play stays inside the view.
            Viewport whole{0, 0, cw, ch};
            for (auto& item : items) {
                if (item.order >= 0)
                    clipToView();
                if (item.kind == WorldItem::Text)
                    DrawWorldText(*item.object, m);
                else
                    DrawFigure(*item.object, m, item.order < 0 ? whole : v);
            }
        }
        clipToView();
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

WebRenderer::WebRenderer(const std::string& assetsDir) : impl_(std::make_unique<Impl>(assetsDir)) {}
WebRenderer::~WebRenderer() = default;

void WebRenderer::Draw(World& world, int w, int h, const Viewport& view, const SdlOverlay* overlay) {
    impl_->Draw(world, w, h, view, overlay);
}
const WebRenderer::Sprite& WebRenderer::Lookup(const std::string& name) const {
    return impl_->Lookup(name);
}
const std::set<std::string>& WebRenderer::missingSprites() const {
    return impl_->missing;
}
