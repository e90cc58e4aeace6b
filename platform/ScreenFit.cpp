/*
 * Maps between canvas units, screen pixels and world scale by one chain: the insets give the safe
 * area, the safe area gives the centred reference box, and the box's height over the reference's
 * gives the scale. Nothing is cached, so a changed size or inset counts from the next call.
 */
#include "platform/ScreenFit.h"

#include <algorithm>

ScreenFit::Box ScreenFit::SafeArea() const {
    const float w = static_cast<float>(std::max(1, width)), h = static_cast<float>(std::max(1, height));
    // Insets that leave nothing keep one pixel, so that every rule below stays defined.
    const float left = std::clamp(safe.left, 0.0f, w - 1.0f),
                bottom = std::clamp(safe.bottom, 0.0f, h - 1.0f);
    // The left inset wins over the right: at width 1080 with insets 600 and 700, left is 600 and
    // right is raised from 380 to 601. Since left is at most w - 1, the clamp's bounds stay in
    // order.
    const float right = std::clamp(w - std::max(0.0f, safe.right), left + 1.0f, w);
    const float top = std::clamp(h - std::max(0.0f, safe.top), bottom + 1.0f, h);
    return {left, bottom, right - left, top - bottom};
}

ScreenFit::Box ScreenFit::ReferenceBox(Vector2 reference) const {
    const Box area = SafeArea();
    // The smaller ratio makes both sides fit. A 1080 x 2400 screen without insets gives 1 and
    // 1.25, so the box is 1080 x 1920 at y = 240.
    const float scale = std::min(area.w / reference.x, area.h / reference.y);
    const float w = reference.x * scale, h = reference.y * scale;
    return {area.x + (area.w - w) * 0.5f, area.y + (area.h - h) * 0.5f, w, h};
}

float ScreenFit::Scale(Vector2 reference) const {
    return ReferenceBox(reference).h / reference.y;
}

Vector2 ScreenFit::ToScreen(Vector2 canvas, Vector2 reference) const {
    const Box box = ReferenceBox(reference);
    const float scale = box.h / reference.y;
    return {box.x + canvas.x * scale, box.y + canvas.y * scale};
}

Vector2 ScreenFit::ToCanvas(Vector2 screen, Vector2 reference) const {
    const Box box = ReferenceBox(reference);
    const float scale = box.h / reference.y;
    return {(screen.x - box.x) / scale, (screen.y - box.y) / scale};
}

float ScreenFit::Edge(int axis, float at, float anchor, bool bleed, Vector2 reference) const {
    const Box box = ReferenceBox(reference), area = SafeArea();
    const float scale = box.h / reference.y;
    const bool x = axis == 0;
    const float origin = x ? box.x : box.y, size = x ? reference.x : reference.y;
    // The safe area's and the screen's borders on this axis, in canvas units.
    const float low = ((x ? area.x : area.y) - origin) / scale;
    const float high = ((x ? area.right() : area.top()) - origin) / scale;
    const float screenHigh = (static_cast<float>(x ? width : height) - origin) / scale;
    float point = low + anchor * (high - low);
    // Bleed acts only at the ends; an anchor between 0 and 1 ignores it. At 1080 x 2400 with a top
    // inset of 100, anchor 1 means 2110, and with bleed 2210.
    if (bleed && anchor <= 0.0f)
        point = -origin / scale;
    else if (bleed && anchor >= 1.0f)
        point = screenHigh;
    // Keeps the edge's distance from its anchor. At 1080 x 2400 without insets, a top edge at 1800
    // with anchor 1 has point 2160 and lands at 2040, still 120 below the top. Anchor 0.5 gives
    // back `at`, because the box is centred in the safe area.
    return at + point - anchor * size;
}

float ScreenFit::PixelsPerUnit(float orthographicSize) const {
    // The floor keeps a zero or negative size from dividing by zero or flipping the view. A box
    // 1920 high and size 9.6 give 100 pixels per unit.
    return ReferenceBox().h / (2.0f * std::max(0.0001f, orthographicSize));
}

Vector2 ScreenFit::ViewCentre() const {
    const Box box = ReferenceBox();
    return {box.x + box.w * 0.5f, box.y + box.h * 0.5f};
}
