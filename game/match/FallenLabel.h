#pragma once
// Keeps the hero's number where a player looks for it: above his head while he stands, and
// beside him, just above his body, once he has fallen and lies on his floor. Away from the rooms
// (on his way to the boss, grown) it is never drawn smaller than PlayView::kMinNumberShare of the
// view's height, and never up under the level's title and counters.

#include "platform/Object.h"

class PlayerController;
class WorldText;

class FallenLabel : public Behaviour<FallenLabel> {
public:
    Vector3 standing{0.0f, 1.72f, 0.0f};  // above his head
    Vector3 fallen{-0.6f, 1.15f, 0.0f};   // above his body lying on the floor

    void Start() override;
    void LateUpdate() override;
    // After the view keeper has picked this frame's camera, which the number is sized for.
    int ExecutionOrder() const override { return 100; }
    const char* TypeName() const override { return "FallenLabel"; }

private:
    // Outside every room: the number's least size and its place below the interface.
    void KeepReadable(WorldText& text);
    Ref<PlayerController> hero_;
    float ownSize_ = 0;  // the font size the label was built with
    bool raised_ = false;
};
