/*
 * Hides the free button at start and lets a coroutine bring it back once the delay has passed.
 */
#include "game/match/WinController.h"

#include "game/match/BonusWheel.h"
#include "platform/ui/UI.h"

void WinController::Start() {
    if (freeBtnReward)
        freeBtnReward->SetActive(false);
    if (Button* collect = adsBtnReaward ? adsBtnReaward->GetComponent<Button>() : nullptr)
        collect->onClick.AddListener([] {
            // Checked at each click, so a missing wheel is simply skipped.
            if (BonusWheel::Instance)
                BonusWheel::Instance->Stop();
        });
    StartCoroutine(Reveal());
}

IEnumerator WinController::Reveal() {
    co_await WaitForSeconds{kFreeButtonDelay};
    if (freeBtnReward)
        freeBtnReward->SetActive(true);
}
