#pragma once
// Keeps the hero's number where a player looks for it: above his head while he stands, and
// beside him, just above his body, once he has fallen and lies on his floor.

#include "platform/Object.h"

class PlayerController;

class FallenLabel : public Behaviour<FallenLabel> {
public:
    Vector3 standing{0.0f, 1.72f, 0.0f};  // above his head
    Vector3 fallen{-0.6f, 1.15f, 0.0f};   // above his body lying on the floor

    void Start() override;
    void LateUpdate() override;
    const char* TypeName() const override { return "FallenLabel"; }

private:
    Ref<PlayerController> hero_;
};
