#include "game/match/WinController.h"

void WinController::Start() {
    if (freeBtnReward)
        freeBtnReward->SetActive(false);
    StartCoroutine(Reveal());
}

IEnumerator WinController::Reveal() {
    co_await WaitForSeconds{kFreeButtonDelay};
    if (freeBtnReward)
        freeBtnReward->SetActive(true);
}
