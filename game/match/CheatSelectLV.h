#pragma once
// The hidden opener of the level list: the third tap on `cheatBtn` shows `target`, for the rest
// of the scene.

#include <cstdint>

#include "platform/Object.h"
#include "platform/ui/UI.h"

class CheatSelectLV : public Behaviour<CheatSelectLV> {
public:
    Ref<Button> cheatBtn;
    Ref<Button> target;
    int32_t count = 0;

    void Start() override;
    void Update() override;
    const char* TypeName() const override { return "CheatSelectLV"; }
};
