#pragma once
// Button timing on the "Win" screen: the free next-level button is held back for a moment so
// that the rewarded collect button is seen first. (The collect button's operation, the level
// manager's rewarded next level, holds the bonus bar's marker while its video plays.) The menu
// button shows with the free one.

#include "platform/Coroutine.h"
#include "platform/Object.h"

class WinController : public Behaviour<WinController> {
public:
    static constexpr float kFreeButtonDelay = 1.5f;

    Ref<GameObject> adsBtnReaward;
    Ref<GameObject> freeBtnReward;
    // The way to the menu, held back with the free button: both leave without the reward.
    Ref<GameObject> menuBtn;

    void Start() override;

    const char* TypeName() const override { return "WinController"; }

private:
    IEnumerator Reveal();
};
