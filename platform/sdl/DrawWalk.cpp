#include "platform/sdl/DrawWalk.h"
#include "platform/Strings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/Render.h"
#include "platform/Scenery.h"
#include "platform/World.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/sdl/SkeletonPose.h"

namespace {

// A figure animated by a skeleton but carrying no sprite of its own is drawn as this body,
// with the weapon of its skin in hand.
const char* const kFigureBody = "Hero";
// Sprite of an enabled button whose object has no enabled Image of its own.
const char* const kDefaultButton = "button";
// Just in front of what he fights (order 5), so no occupant ever hides his face.
constexpr int kFigureOrder = 6;

// One entry of the sorted draw list. An object with both a sprite and a world text yields two
// entries, so each is stacked by its own order.
struct WorldItem {
    enum Kind { Sprite, Figure, Text } kind;
    int order;
    // The list's length when the entry was added. It breaks ties between equal orders, so parents
    // come before children and earlier siblings before later ones.
    size_t sequence;
    GameObject* object;
};

// A screen box (origin bottom-left) in target pixels (origin top-left).
DrawRect FromScreen(const ScreenFit& fit, const ScreenFit::Box& b) {
    return {b.x, static_cast<float>(fit.height) - b.y - b.h, b.w, b.h};
}

// Where world points land in the target: the camera's rule (ScreenFit).
struct Mapping {
    ScreenFit fit;
    DrawRect view;  // the whole target
    Vector3 cameraPos{0.0f};
    float pixelsPerUnit = 1.0f;
    DrawPoint World(Vector3 p) const {
        const Vector2 centre = fit.ViewCentre();
        return {centre.x + (p.x - cameraPos.x) * pixelsPerUnit,
                static_cast<float>(fit.height) - centre.y - (p.y - cameraPos.y) * pixelsPerUnit};
    }
};

// Where canvas points land in the target.
struct CanvasMapping {
    ScreenFit fit;
    Vector2 reference{ScreenFit::kReference};
    float scale = 1.0f;
    static CanvasMapping For(const ScreenFit& fit, Vector2 reference) {
        return {fit, reference, fit.Scale(reference)};
    }
    DrawPoint Point(Vector2 c) const {
        const Vector2 p = fit.ToScreen(c, reference);
        return {p.x, static_cast<float>(fit.height) - p.y};
    }
    DrawRect Rect(Vector2 centre, Vector2 size) const {
        DrawPoint p = Point(centre);
        return {p.x - size.x * scale * 0.5f, p.y - size.y * scale * 0.5f, size.x * scale, size.y * scale};
    }
    DrawRect Box(const ScreenFit::Box& b) const {
        return Rect({b.x + b.w * 0.5f, b.y + b.h * 0.5f}, {b.w, b.h});
    }
    // The width of the canvas's reference shape on screen.
    float ReferenceWidth() const { return fit.ReferenceBox(reference).w; }
};

bool Overlaps(const DrawRect& r, const DrawRect& v) {
    if (r.w <= 0 || r.h <= 0)
        return false;
    return r.x + r.w >= v.x && r.y + r.h >= v.y && r.x <= v.x + v.w && r.y <= v.y + v.h;
}

// The box a picture covers once turned `ccwDegrees` about `pivot` (a point inside it): what a
// layout check must see of a figure lying down.
DrawRect Turned(const DrawRect& r, DrawPoint pivot, float ccwDegrees) {
    if (ccwDegrees == 0.0f)
        return r;
    // Target y runs down, so a turn counter-clockwise on screen is clockwise in these axes.
    const float a = -ccwDegrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    const float px = r.x + pivot.x, py = r.y + pivot.y;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (float dx : {r.x - px, r.x + r.w - px})
        for (float dy : {r.y - py, r.y + r.h - py}) {
            const float x = px + dx * c - dy * s, y = py + dx * s + dy * c;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

struct DrawWalk::Frame {
    DrawTarget& target;
    std::set<std::string>& missing;
    Counts counts;

    // Looks `name` up; a name with no art is noted (and logged the first time).
    bool Known(const std::string& name) {
        if (target.Lookup(name).found)
            return true;
        // insert reports true in `second` only for a name not yet in the set, which limits the
        // warning to one per name.
        if (missing.insert(name).second)
            Debug::LogWarning("missing sprite \"" + name + "\"");
        return false;
    }
    // The silent form of Known, for names that are only guesses: a failed candidate is neither
    // noted nor logged.
    bool Exists(const std::string& name) { return target.Lookup(name).found; }

    void Text(const std::string& s, float pixelSize, float wrap, bool outline, Color c, DrawPoint at,
              TextAlign align) {
        // Text under 2 pixels is dropped before the target is asked, and the count grows only when
        // the target reports that it drew something.
        if (s.empty() || pixelSize < 2.0f)
            return;
        if (target.Text(s, pixelSize, wrap, outline, c, at, align))
            ++counts.texts;
    }

    // The sprite an animator's raised bools select: "<sprite>_<bool>" or, for "isOpened",
    // "<sprite>_open".
    std::string Variant(const std::string& sprite, const Animator* animator) {
        if (!animator)
            return sprite;
        // The first raised bool, in the order bools() gives them, that leads to existing art
        // decides; bools without matching art are passed over, and the plain sprite is the last
        // resort.
        for (auto& [name, on] : animator->bools()) {
            if (!on)
                continue;
            std::vector<std::string> candidates{sprite + "_" + name};
            std::string word = name;
            // "is" is cut only as a prefix with something after it, so a bool named just "is"
            // keeps its name.
            if (word.size() > 2 && word.rfind("is", 0) == 0)
                word = word.substr(2);
            word = Lower(word);
            candidates.push_back(sprite + "_" + word);
            // For sprite "door" and bool "isOpened" the candidates are "door_isOpened",
            // "door_opened" and "door_open", tried in that order.
            if (word.size() > 3 && word.ends_with("ed"))
                candidates.push_back(sprite + "_" + word.substr(0, word.size() - 2));
            for (auto& c : candidates)
                if (Exists(c))
                    return c;
        }
        return sprite;
    }

    // ---------------------------------------------------------------- world

    void Collect(GameObject& o, std::vector<WorldItem>& items,
                 std::vector<std::pair<Canvas*, size_t>>& canvases) {
        // Returning here skips the whole subtree, so children of an inactive object are not
        // visited.
        if (!o.activeSelf())
            return;
        // The walk stops at an enabled canvas because Draw later hands its children to DrawUi. The
        // number stored is the count of canvases found before it, used to break ties in sorting
        // order.
        if (auto* canvas = o.GetComponent<Canvas>(); canvas && canvas->enabled()) {
            canvases.emplace_back(canvas, canvases.size());
            return;
        }
        auto* sr = o.GetComponent<SpriteRenderer>();
        auto* skel = o.GetComponent<SkeletonAnimation>();
        // A skeleton becomes a Figure only when there is no SpriteRenderer at all. One that is
        // disabled or has no sprite name therefore hides the object, skeleton included; an enabled
        // one is drawn as a Sprite and still takes the skeleton's pose in DrawFigure.
        if (sr && sr->enabled() && !sr->sprite.empty())
            items.push_back({WorldItem::Sprite, sr->sortingOrder, items.size(), &o});
        else if (skel && skel->enabled() && !sr)
            items.push_back({WorldItem::Figure, kFigureOrder, items.size(), &o});
        // Added after the object's own sprite, so at equal order the text lies on top of it.
        if (auto* wt = o.GetComponent<WorldText>(); wt && wt->enabled() && !wt->text.empty())
            items.push_back({WorldItem::Text, wt->sortingOrder, items.size(), &o});
        for (int i = 0; i < o.transform.childCount(); ++i)
            Collect(*o.transform.GetChild(i)->gameObject(), items, canvases);
    }

    void DrawFigure(GameObject& o, const Mapping& m, const DrawRect& bounds) {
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
        const SpriteInfo& info = target.Lookup(name);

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

        DrawPoint p = m.World(at);
        DrawRect dst{p.x - info.pivot.x * size.x * m.pixelsPerUnit,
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
        // repeating layer) meet without a seam. (Nudged before rounding: two edges a hair apart
        // around a half pixel, such as the top of one floor and the foot of the one above, still
        // land on the same pixel.)
        float step = std::round(tile * m.pixelsPerUnit);
        if (tile > 0.0f && std::abs(dst.w - step) <= 1.0f)
            dst.w = step;
        auto snap = [](float v) { return std::floor(v + 0.5f + 1e-3f); };
        float left = snap(dst.x), top = snap(dst.y);
        int width = static_cast<int>(snap(dst.x + dst.w) - left),
            height = static_cast<int>(snap(dst.y + dst.h) - top);
        if (width < 1 || height < 1)
            return;
        target.Placed(name, width, height);
        dst = {left, top, static_cast<float>(width), static_cast<float>(height)};
        DrawPoint pivot{p.x - dst.x, p.y - dst.y};
        DrawRect seen = dst;
        if (info.visibleSize.x > 0 && info.visibleSize.y > 0) {
            // What the art covers, mirrored with the picture.
            const float kx = dst.w / info.pixels.x, ky = dst.h / info.pixels.y;
            const float from =
                flip ? info.pixels.x - info.visibleAt.x - info.visibleSize.x : info.visibleAt.x;
            seen = {dst.x + from * kx, dst.y + info.visibleAt.y * ky, info.visibleSize.x * kx,
                    info.visibleSize.y * ky};
        }
        target.Shows(o, Turned(dst, pivot, angle),
                     Turned(seen, {pivot.x + dst.x - seen.x, pivot.y + dst.y - seen.y}, angle));
        if (tile > 0.0f) {
            // Copies side by side, from the first one that reaches into the target to the last.
            step = std::max(1.0f, step);
            float first = dst.x - std::ceil((dst.x + dst.w - bounds.x) / step) * step;
            for (float x = first; x < bounds.x + bounds.w; x += step) {
                DrawRect d{x, dst.y, dst.w, dst.h};
                if (Overlaps(d, bounds) &&
                    target.Sprite(name, DrawTarget::Use::Figure, d, tint, angle, pivot, flip, 1.0f))
                    ++counts.sprites;
            }
            return;
        }
        if (!Overlaps(dst, bounds))
            return;
        // Missing art still shows where the object is.
        if (!target.Sprite(name, DrawTarget::Use::Figure, dst, tint, angle, pivot, flip, 1.0f))
            target.Fill(dst, {0.9f * tint.r, 0.3f * tint.g, 0.8f * tint.b, 0.6f * tint.a});
        ++counts.sprites;
        if (weapon.empty())
            return;
        const SpriteInfo& w = target.Lookup(weapon);
        // Held in the front hand: the grip (the weapon's pivot) sits at 70% across, 40% up.
        float wh = dst.h * 0.8f, ww = wh * w.pixels.x / std::max(1.0f, w.pixels.y);
        float handX = dst.x + (facing > 0 ? 0.72f : 0.28f) * dst.w, handY = dst.y + 0.6f * dst.h;
        DrawRect wd{handX - w.pivot.x * ww, handY - (1.0f - w.pivot.y) * wh, ww, wh};
        if (target.Sprite(weapon, DrawTarget::Use::Weapon, wd, tint,
                          angle - (20.0f + pose.weaponSwing) * facing,
                          {w.pivot.x * ww, (1.0f - w.pivot.y) * wh}, (facing < 0) != (w.facing < 0), 1.0f))
            ++counts.sprites;
    }

    void DrawWorldText(GameObject& o, const Mapping& m) {
        auto* wt = o.GetComponent<WorldText>();
        float px = wt->fontSize * m.pixelsPerUnit * std::abs(o.transform.lossyScale().y);
        DrawPoint p = m.World(o.transform.position());
        if (p.x < m.view.x - 400 || p.x > m.view.x + m.view.w + 400 || p.y < m.view.y - 200 ||
            p.y > m.view.y + m.view.h + 200)
            return;
        const float w = target.LineWidth(wt->text, static_cast<int>(std::lround(px)));
        const DrawRect line{p.x - w / 2, p.y - px / 2, w, px};
        target.Shows(o, line, line);
        Text(wt->text, px, 0, true, wt->color, p, TextAlign::Center);
    }

    void DrawItem(const WorldItem& item, const Mapping& m, const DrawRect& bounds) {
        if (item.kind == WorldItem::Text)
            DrawWorldText(*item.object, m);
        else
            DrawFigure(*item.object, m, bounds);
    }

    // ---------------------------------------------------------------- UI

    void DrawImage(const std::string& sprite, Color c, const DrawRect& r, float angle, float fill) {
        fill = std::clamp(fill, 0.0f, 1.0f);
        DrawRect shown = r;
        shown.w *= fill;
        if (shown.w <= 0)
            return;
        // The sprite gets the full rectangle together with `fill`, because the target does the
        // cutting; the plain fills below get the rectangle already narrowed. An empty name means a
        // plain coloured panel and is not logged.
        if (!sprite.empty() && Known(sprite) &&
            target.Sprite(sprite, DrawTarget::Use::Image, r, c, angle, {r.w / 2, r.h / 2}, false, fill))
            return;
        if (angle == 0.0f)
            target.Fill(shown, c);
        else
            target.FillTurned(shown, c, angle);
    }

    // The width a label may take: a caption fills most of the button or panel it sits on; a
    // label straight on the canvas may use nearly the whole screen. A label's own rectangle is
    // often sized from a guess at its first text, so it alone would break words apart. On a
    // button wider than high the caption also keeps off its rounded ends (kButtonEnd of its
    // height at each): filled to the rim, a short button's word ran from edge to edge.
    float RoomAround(GameObject& o, float own, const CanvasMapping& m) {
        Transform* parent = o.transform.parent();
        if (parent && !parent->gameObject()->GetComponent<Canvas>())
            if (auto* pr = parent->gameObject()->GetComponent<UIRect>()) {
                const auto placed = pr->Placed(m.fit);
                float room = placed.w * 0.92f;
                if (parent->gameObject()->GetComponent<Button>() && placed.w > placed.h)
                    room = std::min(room, placed.w - 2.0f * DrawWalk::kButtonEnd * placed.h);
                return room * m.scale;
            }
        return std::max(own, m.ReferenceWidth() * 0.95f);
    }

    // The height a label's lines may take: a button's caption has the button's (a line's height
    // already holds the font's own spacing above and below), any other label its own rectangle,
    // the place its screen was laid out to give it.
    float TallAround(GameObject& o, float own, const CanvasMapping& m) {
        if (Transform* parent = o.transform.parent(); parent && parent->gameObject()->GetComponent<Button>())
            if (auto* pr = parent->gameObject()->GetComponent<UIRect>())
                return pr->Placed(m.fit).h * m.scale;
        return own;
    }

    // One line when it fits in `room`; slightly too long, a smaller size on one line; longer
    // still, lines broken at `room` between words, and never a word wider than the room, down
    // to the smallest share of the size asked for.
    void FitText(const std::string& s, float& px, float& wrap, float room) {
        const int smallest = static_cast<int>(std::ceil(px * DrawWalk::kSmallestShare));
        int size = static_cast<int>(std::lround(px));
        if (size < 2 || room < 1.0f)
            return;
        float line = target.LineWidth(s, size);
        bool oneLine = s.find('\n') == std::string::npos;
        if (line <= room && oneLine)
            return;
        if (line <= room * 1.35f && oneLine) {
            px *= room / line;
            // Widths do not scale exactly with the size, and the size is rounded to a whole pixel
            // when drawn: step down until the line drawn fits.
            int fitted = static_cast<int>(std::lround(px));
            for (int tries = 0;
                 fitted > smallest && tries < 8 && target.LineWidth(s, fitted) > std::floor(room); ++tries)
                px = static_cast<float>(--fitted);
            return;
        }
        float word = target.WidestWord(s, size);
        if (word > room) {
            // Text is drawn at whole pixel sizes and widths do not scale exactly with the size
            // (hinting): a size rounded up, or a word a pixel wider than its line, would break
            // that word in two. Step down to a whole size whose widest word fits.
            int fitted = static_cast<int>(std::floor(px * room / word));
            for (int tries = 0; fitted > 2 && tries < 8 && target.WidestWord(s, fitted) > std::floor(room);
                 ++tries)
                --fitted;
            px = static_cast<float>(std::max(fitted, smallest));
        }
        wrap = room;
    }

    void DrawScrollbar(const Scrollbar& bar, const DrawRect& r, Color base) {
        target.Fill(r, {0.1f, 0.1f, 0.2f, 0.35f * base.a});
        // The longer side sets the axis, a square counting as vertical. The handle covers at least
        // 5% of the track; on a vertical bar 200 high with size 0.25 it is 50 high, at the top for
        // value 1 and 150 lower for value 0.
        bool vertical = r.h >= r.w;
        float frac = std::clamp(bar.size, 0.05f, 1.0f), v = bar.value();
        DrawRect h = r;
        if (vertical) {
            h.h = r.h * frac;
            h.y = r.y + (r.h - h.h) * (1.0f - v);
        } else {
            h.w = r.w * frac;
            h.x = r.x + (r.w - h.w) * v;
        }
        target.Fill(h, {1.0f, 1.0f, 1.0f, 0.85f * base.a});
    }

    void DrawUi(GameObject& o, const CanvasMapping& m) {
        if (!o.activeSelf())
            return;
        Transform& t = o.transform;
        Vector3 pos = t.position(), scale = t.lossyScale();
        auto* rect = o.GetComponent<UIRect>();
        // Where its anchors put it on this screen.
        Vector2 centre = Vector2(pos) + Canvas::Shift(o, m.fit);
        Vector2 size = Vector2(100.0f) * Vector2(std::abs(scale.x), std::abs(scale.y));
        if (rect) {
            const ScreenFit::Box placed = rect->Placed(m.fit);
            centre = {placed.x + placed.w * 0.5f, placed.y + placed.h * 0.5f};
            size = {placed.w, placed.h};
        }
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
        DrawRect r = m.Rect(centre, drawSize);
        bool visible = Overlaps(
            r, FromScreen(m.fit, {0, 0, static_cast<float>(m.fit.width), static_cast<float>(m.fit.height)}));

        if (auto* image = o.GetComponent<Image>(); image && image->enabled() && visible) {
            DrawImage(image->sprite, image->color * look, r, angle, image->fillAmount);
            ++counts.uiItems;
        } else if (button && visible) {
            DrawImage(kDefaultButton, look, r, angle, 1.0f);
            ++counts.uiItems;
        }
        if (auto* bar = o.GetComponent<Scrollbar>(); bar && bar->enabled() && visible) {
            DrawScrollbar(*bar, r, look);
            ++counts.uiItems;
        }
        if (auto* text = o.GetComponent<UIText>(); text && text->enabled() && !text->text.empty()) {
            float px = text->fontSize * m.scale * std::abs(scale.y);
            float wrap = 0;
            if (rect) {
                const float asked = px, room = RoomAround(o, r.w, m);
                FitText(text->text, px, wrap, room);
                target.Laid(o.name, text->text, {asked, px, wrap, room, TallAround(o, r.h, m)});
            }
            DrawPoint at = m.Point(centre);
            if (rect && text->alignment == TextAlign::Left)
                at.x = r.x;
            if (rect && text->alignment == TextAlign::Right)
                at.x = r.x + r.w;
            // Wrapped lines are centred as a block; a single line keeps its alignment.
            Text(text->text, px, wrap, text->outline, text->color * Color(1, 1, 1, look.a), at,
                 text->alignment);
            ++counts.uiItems;
        }

        // A scroll list shows only what lies inside its own rectangle (or its parent's), the
        // same area the pointer's hit test cuts it to.
        bool clipped = false;
        if (auto* list = o.GetComponent<ScrollLayout>(); list && list->enabled()) {
            UIRect* area = rect;
            Transform* parent = t.parent();
            if (!area && parent)
                area = parent->gameObject()->GetComponent<UIRect>();
            if (area) {
                target.PushClip(m.Box(area->Placed(m.fit)));
                clipped = true;
            }
        }
        for (int i = 0; i < t.childCount(); ++i) DrawUi(*t.GetChild(i)->gameObject(), m);
        if (clipped)
            target.PopClip();
    }

    // ---------------------------------------------------------------- overlay

    void DrawOverlay(const SdlOverlay& overlay, const ScreenFit& fit) {
        CanvasMapping m = CanvasMapping::For(fit, SdlOverlay::kCanvas);
        if (overlay.bannerVisible() && !overlay.fullScreenVisible()) {
            auto b = SdlOverlay::Banner(fit);
            DrawRect r = m.Rect(b.centre, b.size);
            target.Fill(r, {0.97f, 0.95f, 0.85f, 1.0f});
            target.Fill({r.x, r.y, r.w, 4.0f * m.scale}, {0.85f, 0.6f, 0.1f, 1.0f});
            // The strip's text fits it as a caption fits its button, never cut at the screen's edges.
            const std::string text =
                overlay.bannerText().empty() ? Strings::Get("ad.label") : overlay.bannerText();
            OverlayText("Banner", text, 56.0f * m.scale, r.w * 0.92f, r.h, false, {0.2f, 0.15f, 0.1f, 1.0f},
                        m.Point(b.centre));
        }
        if (!overlay.fullScreenVisible())
            return;
        target.Fill({0.0f, 0.0f, static_cast<float>(fit.width), static_cast<float>(fit.height)},
                    {0.08f, 0.07f, 0.14f, 0.96f});
        target.Fill(m.Rect({540.0f, 960.0f}, {880.0f, 1100.0f}), {0.95f, 0.75f, 0.2f, 1.0f});
        target.Fill(m.Rect({540.0f, 960.0f}, {840.0f, 1060.0f}), {0.25f, 0.2f, 0.45f, 1.0f});
        // The texts keep to the inner panel (840 wide): the mark on one line, the title on the
        // three lines between it and the countdown at most, the countdown on one.
        const float inner = 800.0f * m.scale, line = 1.5f * m.scale;
        OverlayText("AdLabel", Strings::Get("ad.full_screen"), 260.0f * m.scale, inner, 260.0f * line, true,
                    {1.0f, 0.85f, 0.3f, 1.0f}, m.Point({540.0f, 1150.0f}));
        OverlayText("AdTitle", overlay.fullScreenTitle(), 70.0f * m.scale, inner, 3.0f * 70.0f * line, false,
                    {1, 1, 1, 1}, m.Point({540.0f, 880.0f}));
        std::string count = overlay.CountdownText();
        OverlayText(
            "AdCountdown", count.empty() ? Strings::Get("ad.thanks") : Strings::Get("ad.reward_in", {count}),
            64.0f * m.scale, inner, 64.0f * line, false, {0.9f, 0.9f, 1.0f, 1.0f}, m.Point({540.0f, 700.0f}));
        auto c = SdlOverlay::CloseButton(fit);
        // Closing early is allowed but forfeits a reward: the button stays dim until then.
        float a = count.empty() ? 1.0f : 0.5f;
        const DrawRect close = m.Rect(c.centre, c.size);
        target.Fill(close, {0.0f, 0.0f, 0.0f, 0.6f * a});
        OverlayText("AdClose", Strings::Get("ad.close_mark"), 80.0f * m.scale, close.w * 0.92f, close.h,
                    false, {1, 1, 1, a}, m.Point(c.centre));
    }

    // A text of the overlay, fitted to `room` as a canvas label is, centred on `at`; `tall` is the
    // height its lines may take, for layout checks.
    void OverlayText(const std::string& name, const std::string& text, float px, float room, float tall,
                     bool outline, Color c, DrawPoint at) {
        const float asked = px;
        float wrap = 0;
        FitText(text, px, wrap, room);
        target.Laid(name, text, {asked, px, wrap, room, tall});
        Text(text, px, wrap, outline, c, at, TextAlign::Center);
    }

    // ---------------------------------------------------------------- frame

    // A gentle sky over the whole target: the camera's colour at the top of the 9:16 view,
    // lighter towards the ground, and on past the view where the screen is longer.
    void DrawSky(const Camera* camera, int width, int height, const DrawRect& v) {
        Color bg = camera ? camera->backgroundColor : Color(0.25f, 0.55f, 0.85f, 1.0f);
        const int bands = 32;
        float bandH = v.h / static_cast<float>(bands);
        int below = static_cast<int>(std::ceil(v.y / bandH));
        int above = static_cast<int>(std::ceil((height - v.y - v.h) / bandH));
        for (int band = -below; band < bands + above; ++band) {
            float k = std::clamp(band / static_cast<float>(bands - 1), 0.0f, 1.0f);
            Color c = bg + (Color(1.0f) - bg) * (0.35f * k);
            c.a = 1.0f;
            float y0 = std::round(v.y + bandH * static_cast<float>(band)),
                  y1 = std::round(v.y + bandH * static_cast<float>(band + 1));
            target.Fill({0.0f, y0, static_cast<float>(width), y1 - y0}, c);
        }
    }

    void Draw(World& world, const SdlOverlay* overlay) {
        const ScreenFit fit = world.screen();
        const int width = fit.width, height = fit.height;
        const DrawRect whole{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
        std::vector<WorldItem> items;
        std::vector<std::pair<Canvas*, size_t>> canvases;
        for (auto& root : world.roots()) Collect(*root, items, canvases);
        std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
            return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
        });
        Camera* camera = Camera::main();
        Mapping m{fit, whole};
        if (camera) {
            m.cameraPos = camera->transform().position();
            m.pixelsPerUnit = fit.PixelsPerUnit(std::max(0.01f, camera->orthographicSize));
        } else {
            items.clear();
        }

        // Scenery (negative orders) and the ground floor of play (order 0: the towers' floors),
        // which seldom moves either.
        target.BeginBackdrop();
        DrawSky(camera, width, height, FromScreen(fit, fit.ReferenceBox()));
        auto item = items.begin();
        for (; item != items.end() && item->order <= 0; ++item) DrawItem(*item, m, whole);
        target.EndBackdrop();

        for (; item != items.end(); ++item) DrawItem(*item, m, whole);
        std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) {
            return a.first->sortingOrder != b.first->sortingOrder
                       ? a.first->sortingOrder < b.first->sortingOrder
                       : a.second < b.second;
        });
        for (auto& [canvas, _] : canvases) {
            CanvasMapping cm = CanvasMapping::For(fit, canvas->referenceResolution);
            GameObject& o = *canvas->gameObject();
            for (int i = 0; i < o.transform.childCount(); ++i)
                DrawUi(*o.transform.GetChild(i)->gameObject(), cm);
        }
        if (overlay)
            DrawOverlay(*overlay, fit);
    }
};

DrawWalk::Counts DrawWalk::Draw(World& world, DrawTarget& target, const SdlOverlay* overlay) {
    Frame frame{target, missing_, {}};
    frame.Draw(world, overlay);
    return frame.counts;
}
