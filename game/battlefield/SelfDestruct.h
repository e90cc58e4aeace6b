#pragma once

#include "platform/Object.h"

// Destroys its object `selfdestruct_in` seconds after start (never when 0).
class SelfDestruct : public Behaviour<SelfDestruct> {
public:
    float selfdestruct_in = 4.0f;
    void Start() override;
    const char* TypeName() const override { return "SelfDestruct"; }
};
