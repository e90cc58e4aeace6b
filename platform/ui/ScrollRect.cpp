/*
 * Turns a press and drag into a vertical offset of the list's content. Update notes the pointer
 * and the offset when a press begins, then each held frame measures from that start, so clamping
 * at an end doesn't add up over a drag. ScrollTo limits the offset to what maxOffset allows and
 * writes the content's local y as rest plus offset.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/World.h"
#include "platform/ui/PointerHit.h"

float ScrollRect::Rest() {
    if (!restKnown_ && content) {
        rest_ = content->transform().localPosition.y - offset_;
        restKnown_ = true;
    }
    return rest_;
}

float ScrollRect::maxOffset() const {
    auto* view = GetComponent<UIRect>();
    if (!content || !view)
        return 0.0f;
    float length = content->padding + content->spacing * static_cast<float>(content->LineCount());
    return std::max(0.0f, length - view->size.y * std::abs(transform().lossyScale().y));
}

void ScrollRect::ScrollTo(float offset) {
    // Read before the offset changes, since Rest may still have to work it out from the old one.
    const float rest = Rest();
    offset_ = std::clamp(offset, 0.0f, maxOffset());
    if (content)
        content->transform().localPosition.y = rest + offset_;
}

Vector2 ScrollRect::PointerOnCanvas() const {
    Vector3 p = Input::mousePosition();
    World* world = World::current();
    return PointerHit::CanvasPoint(*this, {p.x, p.y}, world ? world->screen() : ScreenFit{});
}

void ScrollRect::Update() {
    auto* view = GetComponent<UIRect>();
    if (!view || !content)
        return;
    if (Input::GetMouseButtonDown(0)) {
        Vector2 at = PointerOnCanvas();
        World* world = World::current();
        tracking_ = view->Contains(at, world ? world->screen() : ScreenFit{});
        dragging_ = false;
        pressY_ = at.y;
        pressOffset_ = offset_;
    }
    if (!Input::GetMouseButton(0)) {
        tracking_ = dragging_ = false;
        return;
    }
    if (!tracking_)
        return;
    float moved = PointerOnCanvas().y - pressY_;
    if (!dragging_ && std::abs(moved) > dragThreshold) {
        dragging_ = true;
        if (World* world = World::current())
            world->CancelButtonPress();
    }
    if (dragging_)
        ScrollTo(pressOffset_ + moved);
}
