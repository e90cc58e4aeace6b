#pragma once
// The pointing hand of the first two levels. While the hero stands idle and can be picked up,
// the hand plays its hint: it presses on him, carries him to the floor he should go to and lets
// go there, over and over. The animator's "MoveY" says which of the two strokes it plays: up to
// the floor above, for the hero alone on the lower floor of the first enemy tower, or across to
// the next tower's floor. Where the hero still shares his floor with its next occupant, the hand
// carries him onto it: one occupant is taken per drop, so the next drop on the same floor takes
// it. (A stroke that ends where it starts lifts him and puts him back down.) The hand
// hides while the hero is held or fighting, and the tutorial switches itself off for good once
// the level is won. On the first levels where a floor holds two occupants the hand shows only
// that second drop.

#include <cstdint>
#include <optional>

#include "game/match/PlayView.h"
#include "platform/Object.h"
#include "platform/Render.h"

class BattleController;
class PlayerController;

class TutorialController : public Behaviour<TutorialController> {
public:
    // Levels shown to the player as 1 and 2 have the hand.
    static constexpr int32_t kLastTutorialLevel = 2;
    // The first levels with a floor of two occupants, where the hero first stands beside the
    // second after beating the first: there the hand shows only that the next drop on the same
    // floor takes it.
    static constexpr int32_t kSharedFloorLevels[] = {6, 7};
    static bool HasHand(int32_t level);
    // One stroke of the hint, from the press on the hero to the hand gone again.
    static constexpr float kHintPeriod = 1.8f;
    // How far the hand lifts the hero when it puts him back on his own floor.
    static constexpr float kLift = 1.4f;
    // The hand's drawn size in world units; its fingertip is the sprite's pivot.
    static constexpr Vector2 kHandSize{1.1f, 1.375f};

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

    // Where the hand is in its stroke, `t` seconds in, for a stroke along `path` (from the hero
    // to the floor it shows): the fingertip's offset from the hero, the hand's scale (smaller
    // while pressing) and its opacity.
    struct Pose {
        Vector3 offset{0.0f};
        float scale = 1.0f;
        float alpha = 1.0f;
    };
    static Pose PoseAt(float t, Vector3 path);

    // Where the stroke shown now starts and ends (world points where a finger holds the hero);
    // none while the hand is hidden.
    struct Stroke {
        Vector3 from{0.0f}, to{0.0f};
    };
    const std::optional<Stroke>& stroke() const { return stroke_; }

    const char* TypeName() const override { return "TutorialController"; }

private:
    void Parameter(Vector3 pos);
    void ShowHand(bool shown);
    // The floor the hint shows from the hero's floor (none: the hero is at the start point).
    std::optional<Vector3> Target(Transform* floor, bool moveY) const;
    bool warned_ = false;
    bool sameFloorOnly_ = false;
    std::optional<Stroke> stroke_;
    float phase_ = 0.0f;
};
