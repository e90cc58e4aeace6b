/*
 * Holds the geometry and the value changes behind the interface models: fitting the canvas to the
 * screen, testing points against rectangles and placing list entries. ScrollLayout rewrites the x
 * and y of its active children at every LateUpdate, so positions set on them elsewhere do not
 * last. LineCount has to group children just as Layout does, because scroll lengths are worked out
 * from it.
 */
#include "platform/ui/UI.h"

#include <algorithm>

float Canvas::ScaleFor(int screenWidth, int screenHeight, Vector2 reference) {
    // The smaller ratio keeps the whole canvas visible: a 1080 x 2400 screen with a 1080 x 1920
    // reference gives min(1, 1.25) = 1, leaving bars of 240 pixels above and below.
    return std::min(screenWidth / reference.x, screenHeight / reference.y);
}

Vector2 Canvas::ScreenToCanvas(Vector2 screen, int screenWidth, int screenHeight, Vector2 reference) {
    float scale = ScaleFor(screenWidth, screenHeight, reference);
    Vector2 offset{(screenWidth - reference.x * scale) * 0.5f, (screenHeight - reference.y * scale) * 0.5f};
    // Points in the bars fall outside the canvas instead of being clamped; in that example screen
    // y 0 becomes -240.
    return (screen - offset) / scale;
}

bool UIRect::Contains(Vector2 canvasPoint) const {
    Vector3 c = transform().position();
    Vector3 s = transform().lossyScale();
    // A mirrored object has a negative scale; without abs its half size would be negative and no
    // point could lie inside.
    Vector2 half{size.x * std::abs(s.x) * 0.5f, size.y * std::abs(s.y) * 0.5f};
    return canvasPoint.x >= c.x - half.x && canvasPoint.x <= c.x + half.x && canvasPoint.y >= c.y - half.y &&
           canvasPoint.y <= c.y + half.y;
}

bool UIRect::HitTest(Vector2 canvasPoint) const {
    if (!Contains(canvasPoint))
        return false;
    // The same area the renderer clips a list to: its own rectangle, or its parent's.
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        // The walk goes up to the root, so with nested lists the point must lie inside the area of
        // each enabled one.
        auto* list = t->gameObject()->GetComponent<ScrollLayout>();
        if (!list || !list->enabled())
            continue;
        UIRect* area = t->gameObject()->GetComponent<UIRect>();
        if (!area && t->parent())
            area = t->parent()->gameObject()->GetComponent<UIRect>();
        if (area && !area->Contains(canvasPoint))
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
    // Compared after clamping, so 1.5 on a bar already at 1 stays silent, and a listener that sets
    // the same value again does not loop.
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
    // Rounds up, so a part-filled line counts: 7 entries at 3 per line give (7 + 2) / 3 = 3.
    return (shown + perLine - 1) / perLine;
}

void ScrollLayout::Layout() {
    const int perLine = vertical ? std::max(1, columns) : 1;
    // Counts active children only, so a hidden one leaves no gap.
    int k = 0;
    Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i) {
        Transform* child = t.GetChild(i);
        if (!child->gameObject()->activeSelf())
            continue;
        const float along = padding + spacing * static_cast<float>(k / perLine);
        // Centres the columns on 0: three sit at -1, 0 and 1 times columnSpacing, two at -0.5 and
        // 0.5.
        const float across =
            (static_cast<float>(k % perLine) - static_cast<float>(perLine - 1) / 2.0f) * columnSpacing;
        if (vertical) {
            child->localPosition.x = across;
            // Canvas y grows upwards, so later rows need a more negative y.
            child->localPosition.y = -along;
        } else {
            child->localPosition.x = along;
            child->localPosition.y = 0;
        }
        ++k;
    }
}
