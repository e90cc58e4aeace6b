#pragma once
// A demonstration of the vibrator: on start it plays every standard length and a few others,
// five seconds apart, and cuts the last one short.

#include "platform/Coroutine.h"
#include "platform/Object.h"

class VibrationTest : public Behaviour<VibrationTest> {
public:
    void Start() override;
    const char* TypeName() const override { return "VibrationTest"; }

private:
    IEnumerator Sequence();
};
