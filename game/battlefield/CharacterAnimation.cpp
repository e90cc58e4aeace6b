/*
 * Compares animations by name and remembers the last one started.
 */
#include "game/battlefield/CharacterAnimation.h"

namespace CharacterAnimation {

bool StartOnce(SkeletonAnimation* skeleton, std::string& current, const AnimationReference& animation,
               bool loop, float timeScale) {
    // Without a skeleton `current` stays unchanged, so the same request can still start later.
    if (animation.name == current || !skeleton)
        return false;
    skeleton->SetAnimation(0, animation.name, loop).timeScale = timeScale;
    current = animation.name;
    return true;
}

}  // namespace CharacterAnimation
