#include "game/match/FallenLabel.h"

#include <algorithm>
#include <cmath>

#include "game/battlefield/Floor.h"
#include "game/battlefield/RoomLabels.h"
#include "game/match/PlayView.h"
#include "game/match/PlayerController.h"
#include "platform/Camera.h"
#include "platform/Render.h"

void FallenLabel::Start() {
    hero_ = GetComponentInParent<PlayerController>();
    if (auto* text = GetComponent<WorldText>())
        ownSize_ = text->fontSize;
}

void FallenLabel::LateUpdate() {
    // He falls backwards, so he lies towards the side he does not face.
    bool down = hero_ && hero_->isDead;
    Vector3 at = down ? fallen : standing;
    if (down && hero_->transform().lossyScale().x < 0)
        at.x = -at.x;
    transform().localPosition = at;
    auto* text = GetComponent<WorldText>();
    if (!text)
        return;
    // In a room the room's own rule sizes the numbers side by side; give it back the size it knows.
    if (GetComponentInParent<Floor>()) {
        if (raised_)
            text->fontSize = ownSize_;
        raised_ = false;
        return;
    }
    KeepReadable(*text);
}

void FallenLabel::KeepReadable(WorldText& text) {
    Camera* camera = Camera::main();
    const float scale = std::abs(transform().lossyScale().y);
    if (!camera || scale < 1e-4f)
        return;
    // The view is moved after this frame's late step, to the camera chosen now: sized for the
    // wider of it and the view shown last, the number is big enough before and after the move.
    float view = camera->orthographicSize;
    if (auto* brain = camera->GetComponent<CameraBrain>())
        if (VirtualCamera* next = brain->ActiveVirtualCamera())
            view = std::max(view, next->orthographicSize);
    const float least = PlayView::kMinNumberShare * 2.0f * view;
    text.fontSize = std::max(ownSize_, least / scale);
    raised_ = text.fontSize != ownSize_;

    // Grown, his head reaches up under the interface: the number comes down onto him instead.
    // Only while he is in view himself: kept on screen as the opening look left his tower, it
    // stood at the screen's edge over the numbers of another room.
    const PlayView::Area free = PlayView::WorldAreaNow();
    const PlayView::Area body = PlayView::HeroBounds();
    if (free.empty() || body.empty() || body.right < free.left || body.left > free.right ||
        body.top < free.bottom || body.bottom > free.top)
        return;
    const float high = text.fontSize * scale, wide = RoomLabels::Width(text.text, text.fontSize) * scale;
    Vector3 p = transform().position();
    const float top = free.top - high * 0.5f - 0.1f, bottom = free.bottom + high * 0.5f;
    const float left = free.left + wide * 0.5f, right = free.right - wide * 0.5f;
    Vector3 kept = p;
    if (top >= bottom)
        kept.y = std::clamp(p.y, bottom, top);
    if (right >= left)
        kept.x = std::clamp(p.x, left, right);
    if (kept != p)
        transform().SetPosition(kept);
}
