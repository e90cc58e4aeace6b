#pragma once
// A paged carousel over a scrollbar: released, the bar eases a tenth of the way per frame
// towards the page it is nearest, and that page grows to full size while the others shrink to
// 0.8. With fewer than two pages there is nothing to page between, and it does nothing.

#include <vector>

#include "platform/Object.h"

class SwipeMenu : public Behaviour<SwipeMenu> {
public:
    Ref<GameObject> scrollBar;
    float scrollPos = 0.0f;
    std::vector<float> pos;
    float currentPos = 0.0f;

    void Next(float /*pos*/) {}

    void Update() override;
    const char* TypeName() const override { return "SwipeMenu"; }
};
