#pragma once
// Everything that stands on a floor with a number: enemies, the boss, weapons, multipliers,
// traps and the key. It shows its number ("+5", "x2", "-8", nothing for a key).

#include <string>

#include "platform/Object.h"
#include "platform/Render.h"

class Enemy : public Behaviour<Enemy> {
public:
    Ref<WorldText> Hp;
    int MaxHp = 0;
    bool isMultiply = false;
    bool item = false;
    Ref<SkeletonAnimation> skeletonAnimation;
    AnimationReference idle, attack, fall;
    std::string currentState;
    std::string currentAnimation;
    bool isAttacking = false;
    bool isFall = false;

    void Start() override;
    // The label text for this occupant's number and kind.
    std::string LabelText() const;

    const char* TypeName() const override { return "Enemy"; }
};
