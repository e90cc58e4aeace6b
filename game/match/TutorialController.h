#pragma once
// The pointing hand of the first two levels. While the hero stands idle alone on a floor, the
// hand sits at that floor and plays its hint; the animator's "MoveY" picks the variant for the
// hero standing on the second floor of the first enemy tower. The hand hides while the hero is
// held or fighting, and the tutorial switches itself off for good once the level is won.

#include <cstdint>

#include "platform/Object.h"
#include "platform/Render.h"

class BattleController;
class PlayerController;

class TutorialController : public Behaviour<TutorialController> {
public:
    // Levels shown to the player as 1 and 2 have the hand.
    static constexpr int32_t kLastTutorialLevel = 2;

    Ref<GameObject> hand;
    Ref<Animator> anim;
    Vector3 a{0.0f};
    Ref<BattleController> bt;
    int32_t lv = 0;
    int32_t count = 0;
    Ref<PlayerController> pc;
    bool moved = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    // After the match controller has collected its towers, which the start step reads.
    int ExecutionOrder() const override { return 10; }

    const char* TypeName() const override { return "TutorialController"; }

private:
    void Parameter(Vector3 pos);
    void ShowHand(bool shown);
    bool warned_ = false;
};
