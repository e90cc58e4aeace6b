/*
 * Picks a looped animation from the win and lose flags each frame, for objects tagged Princess or
 * NormalLV that have a skeleton. ChangeState has to run first, since it writes the state that
 * SetCharacterState is given.
 */
#include "game/battlefield/Princess.h"

#include "game/battlefield/CharacterAnimation.h"

void Princess::Start() {
    if (gameObject()->name == "Chest(Clone)")
        anim = GetComponent<Animator>();
}

void Princess::Update() {
    if (!(CompareTag("Princess") || CompareTag("NormalLV")) || !skeletonAnimation)
        return;
    ChangeState();
    SetCharacterState(currentState);
}

void Princess::ChangeState() {
    // Winning is tested first, so it prevails when both flags are set.
    currentState = isWinning ? "Win" : isLosing ? "Lose" : "Idle";
}

void Princess::SetCharacterState(const std::string& state) {
    if (state == "Idle")
        SetAnimation(idle, true, 1.0f);
    else if (state == "Lose")
        SetAnimation(cry, true, 1.0f);
    else if (state == "Win")
        SetAnimation(victory, true, 1.0f);
}

void Princess::SetAnimation(const AnimationReference& animation, bool loop, float timeScale) {
    CharacterAnimation::StartOnce(skeletonAnimation.get(), currentAnimation, animation, loop, timeScale);
}
