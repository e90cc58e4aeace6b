#pragma once
// Characters (the hero, enemies, the boss, princesses) show one named state at a time and start
// its animation only when the state changes, so that a one-shot attack or fall is not restarted
// on every frame that keeps the state.

#include <string>

#include "platform/Render.h"

namespace CharacterAnimation {
// Starts `animation` on track 0 of `skeleton` with `loop` and `timeScale` unless it is the one
// `current` names; then `current` names it. Returns whether it started (no skeleton: never).
bool StartOnce(SkeletonAnimation* skeleton, std::string& current, const AnimationReference& animation,
               bool loop, float timeScale);
}  // namespace CharacterAnimation
