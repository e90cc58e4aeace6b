#pragma once

#include "platform/Object.h"

// Turns its object about z, a full turn every `speed` seconds, for ever.
class SpinningObs : public Behaviour<SpinningObs> {
public:
    float speed = 1.0f;
    void Start() override;
    const char* TypeName() const override { return "SpinningObs"; }
};
