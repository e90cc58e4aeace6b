/*
 * Places interface rectangles on a screen, tests points against them, and arranges the children of
 * lists. Placed does the geometry that Contains, HitTest and OnScreen build on: an anchored
 * rectangle fits each edge to the screen by itself, while another moves with the nearest anchored
 * one above it, if there is one. Buttons and scrollbars report to their listeners, and in
 * LateUpdate a list rewrites the local positions of its active children.
 */
#include "platform/ui/UI.h"

#include <algorithm>

Vector2 Canvas::ReferenceOf(const Component& ui) {
    auto* canvas = ui.GetComponentInParent<Canvas>();
    return canvas ? canvas->referenceResolution : ScreenFit::kReference;
}

// Walks up from the object itself to the first anchored rectangle and returns how far that one's
// centre moved. A canvas ends the walk before its own rectangle is looked at. Placed calls this
// only for unanchored rectangles, and this calls Placed only for anchored ones, so the two can't
// recurse without end.
Vector2 Canvas::Shift(const GameObject& ui, const ScreenFit& screen) {
    for (const Transform* t = &ui.transform; t; t = t->parent()) {
        const GameObject& o = *t->gameObject();
        if (o.GetComponent<Canvas>())
            break;
        if (auto* rect = o.GetComponent<UIRect>(); rect && rect->anchored()) {
            const ScreenFit::Box placed = rect->Placed(screen);
            const Vector3 at = t->position();
            return {placed.x + placed.w * 0.5f - at.x, placed.y + placed.h * 0.5f - at.y};
        }
    }
    return Vector2(0.0f);
}

void UIRect::Anchor(Vector2 min, Vector2 max, int bleedEdges) {
    anchorMin = min;
    anchorMax = max;
    bleed = bleedEdges;
}

bool UIRect::anchored() const {
    return anchorMin != Vector2(0.5f) || anchorMax != Vector2(0.5f) || bleed != 0;
}

ScreenFit::Box UIRect::Placed(const ScreenFit& screen) const {
    const Vector3 c = transform().position();
    const Vector3 s = transform().lossyScale();
    const Vector2 half{size.x * std::abs(s.x) * 0.5f, size.y * std::abs(s.y) * 0.5f};
    if (!anchored()) {
        const Vector2 shift = Canvas::Shift(*gameObject(), screen);
        return {c.x - half.x + shift.x, c.y - half.y + shift.y, half.x * 2.0f, half.y * 2.0f};
    }
    const Vector2 reference = Canvas::ReferenceOf(*this);
    const float left = screen.Edge(0, c.x - half.x, anchorMin.x, bleed & Left, reference);
    const float right = screen.Edge(0, c.x + half.x, anchorMax.x, bleed & Right, reference);
    const float bottom = screen.Edge(1, c.y - half.y, anchorMin.y, bleed & Bottom, reference);
    const float top = screen.Edge(1, c.y + half.y, anchorMax.y, bleed & Top, reference);
    // Edges that cross on a small screen give a width or height of 0, not a negative one.
    return {left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom)};
}

ScreenFit::Box UIRect::OnScreen(const ScreenFit& screen) const {
    const ScreenFit::Box box = Placed(screen);
    const Vector2 reference = Canvas::ReferenceOf(*this);
    const Vector2 a = screen.ToScreen({box.x, box.y}, reference);
    const Vector2 b = screen.ToScreen({box.right(), box.top()}, reference);
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

bool UIRect::Contains(Vector2 canvasPoint, const ScreenFit& screen) const {
    return Placed(screen).Contains(canvasPoint);
}

bool UIRect::HitTest(Vector2 canvasPoint, const ScreenFit& screen) const {
    if (!Contains(canvasPoint, screen))
        return false;
    // The same area the renderer clips a list to: its own rectangle, or its parent's.
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        auto* list = t->gameObject()->GetComponent<ScrollLayout>();
        // A disabled list doesn't clip. With nested lists the point must lie within each area
        // found on the way up.
        if (!list || !list->enabled())
            continue;
        UIRect* area = t->gameObject()->GetComponent<UIRect>();
        if (!area && t->parent())
            area = t->parent()->gameObject()->GetComponent<UIRect>();
        if (area && !area->Contains(canvasPoint, screen))
            return false;
    }
    return true;
}

void Button::Click() {
    if (interactable && isActiveAndEnabled())
        onClick.Invoke();
}

void Scrollbar::SetValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Compared after clamping: setting 1.5 on a bar already at 1 fires nothing.
    if (v == value_)
        return;
    value_ = v;
    onValueChanged.Invoke(v);
}

void ScrollLayout::LateUpdate() {
    Layout();
}

int ScrollLayout::LineCount() const {
    int shown = 0;
    const Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (t.GetChild(i)->gameObject()->activeSelf())
            ++shown;
    const int perLine = vertical ? std::max(1, columns) : 1;
    // Rounds up, so a part-filled row counts: 7 children in 3 columns give (7 + 2) / 3 = 3.
    return (shown + perLine - 1) / perLine;
}

void ScrollLayout::Layout() {
    const int perLine = vertical ? std::max(1, columns) : 1;
    int k = 0;
    Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i) {
        Transform* child = t.GetChild(i);
        if (!child->gameObject()->activeSelf())
            continue;
        const float along = padding + spacing * static_cast<float>(k / perLine);
        // Centres the row on x 0: 3 columns 100 apart land at -100, 0 and 100, and 2 columns at
        // -50 and 50.
        const float across =
            (static_cast<float>(k % perLine) - static_cast<float>(perLine - 1) / 2.0f) * columnSpacing;
        if (vertical) {
            child->localPosition.x = across;
            child->localPosition.y = -along;
        } else {
            child->localPosition.x = along;
            child->localPosition.y = 0;
        }
        ++k;
    }
}
