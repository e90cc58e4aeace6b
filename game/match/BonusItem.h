#pragma once
// One segment of the bonus bar on the "Win" screen: a multiplier of the level's coin reward,
// shown on the segment as "x" and the number.

#include <cstdint>

#include "platform/Object.h"
#include "platform/ui/UI.h"

class BonusItem : public Behaviour<BonusItem> {
public:
    int32_t value = 0;
    Ref<UIText> text;

    void Start() override;

    const char* TypeName() const override { return "BonusItem"; }
};
