#pragma once
// Everything that stands on a floor with a number: enemies, the boss, weapons, multipliers,
// traps and the key. It shows its number ("+5", "x2", "-8", nothing for a key), plays its
// animation, sounds when the hero's weapon touches it, and removes itself once combat has set
// its number to 0: an enemy falls at 0.7 s and is gone at 1 s, an item shrinks away in 0.5 s,
// a boss is switched off at 1.5 s. Which of these it does is its kind's (OccupantKind), which
// its template gives it.

#include <string>

#include "platform/Coroutine.h"
#include "platform/Object.h"
#include "platform/Render.h"

struct OccupantKind;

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
    // Its row of OccupantKinds::All(); a template sets it.
    size_t kind = 0;
    const OccupantKind& Kind() const;

    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(Collider2D* other) override;

    void SetCharacterState(const std::string& state);
    void ChangeState();
    void SetAnimation(const AnimationReference& animation, bool loop, float timeScale);
    IEnumerator destroy();
    IEnumerator Delay();

    // The label text for this occupant's number and kind.
    std::string LabelText() const;

    const char* TypeName() const override { return "Enemy"; }
};
