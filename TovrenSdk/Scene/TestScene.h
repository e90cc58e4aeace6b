#pragma once
// The developer test scene's component: one button whose click does nothing.

#include "platform/Object.h"
#include "platform/ui/UI.h"

namespace Tovren {

class TestScene : public Behaviour<TestScene> {
public:
    Ref<Button> btnTest;

    void Awake() override;
};

}  // namespace Tovren
