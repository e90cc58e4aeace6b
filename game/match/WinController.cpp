/*
 * Hides the free and menu buttons at start, then a coroutine shows both after kFreeButtonDelay
 * seconds; unset references are skipped.
 */
#include "game/match/WinController.h"

void WinController::Start() {
    for (GameObject* held : {freeBtnReward.get(), menuBtn.get()})
        if (held)
            held->SetActive(false);
    StartCoroutine(Reveal());
}

IEnumerator WinController::Reveal() {
    co_await WaitForSeconds{kFreeButtonDelay};
    for (GameObject* held : {freeBtnReward.get(), menuBtn.get()})
        if (held)
            held->SetActive(true);
}
