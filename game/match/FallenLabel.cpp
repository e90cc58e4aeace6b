#include "game/match/FallenLabel.h"

#include "game/match/PlayerController.h"

void FallenLabel::Start() {
    hero_ = GetComponentInParent<PlayerController>();
}

void FallenLabel::LateUpdate() {
    // He falls backwards, so he lies towards the side he does not face.
    bool down = hero_ && hero_->isDead;
    Vector3 at = down ? fallen : standing;
    if (down && hero_->transform().lossyScale().x < 0)
        at.x = -at.x;
    transform().localPosition = at;
}
