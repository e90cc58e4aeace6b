#pragma once
// The hero's answer to a move the game does not take: a short wiggle about his feet, so that a
// drop on a floor that is not playable yet, a drop out of reach of every floor, or a press on
// him while he fights or counts is seen to be refused rather than lost. It turns him only, never
// moves him, so a fight's or a drop's own movement of the hero goes on untouched.

#include "platform/Object.h"

class RefusalShake : public Behaviour<RefusalShake> {
public:
    static constexpr float kDuration = 0.4f;  // seconds
    static constexpr float kDegrees = 10.0f;  // the widest turn, at the start
    static constexpr float kWiggles = 3.0f;   // full swings over the shake

    // Starts (or starts again) the shake of `hero`.
    static void Play(GameObject& hero);
    bool playing() const { return left_ > 0.0f; }
    // The turn `t` seconds into a shake, in degrees; 0 once it is over.
    static float AngleAt(float t);

    void Update() override;
    const char* TypeName() const override { return "RefusalShake"; }

private:
    float left_ = 0.0f;
};
