#pragma once
// A princess, or the plain chest's goal animation: idles, cheers when the level is won, cries
// when it is lost.

#include <string>

#include "platform/Object.h"
#include "platform/Render.h"

class Princess : public Behaviour<Princess> {
public:
    Ref<SkeletonAnimation> skeletonAnimation;
    AnimationReference idle, victory, cry;
    Ref<Animator> anim;
    std::string currentState;
    std::string currentAnimation;
    bool isWinning = false;
    bool isLosing = false;
    Ref<AudioSource> lose, win;

    void Start() override;
    void Update() override;
    void ChangeState();
    void SetCharacterState(const std::string& state);
    void SetAnimation(const AnimationReference& animation, bool loop, float timeScale);
    const char* TypeName() const override { return "Princess"; }
};
