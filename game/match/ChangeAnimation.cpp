/*
 * Polls `id` every frame and starts a looping animation only when it changes to a valid index.
 */
#include "game/match/ChangeAnimation.h"

void ChangeAnimation::Awake() {
    skeletonAnimation = GetComponent<SkeletonAnimation>();
}

void ChangeAnimation::Update() {
    if (id < 0 || id >= static_cast<int32_t>(list_aniName.size()) || id == id_old)
        return;
    if (skeletonAnimation)
        skeletonAnimation->SetAnimation(0, list_aniName[static_cast<size_t>(id)], true);
    id_old = id;
}
