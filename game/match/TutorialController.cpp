#include "game/match/TutorialController.h"

#include "game/match/BattleController.h"
#include "game/match/PlayerController.h"
#include "platform/Debug.h"
#include "platform/LevelIndex.h"

void TutorialController::Awake() {
    lv = LevelIndex::Number(LevelIndex::Stored());
    if (lv > kLastTutorialLevel)
        gameObject()->SetActive(false);
}

void TutorialController::Start() {
    // The scene normally wires both; a scene that does not still gets a working hand.
    if (!bt)
        bt = FindObjectOfType<BattleController>();
    if (!pc)
        pc = FindObjectOfType<PlayerController>();
    if (bt && !bt->tower.empty() && bt->tower[0])
        a = bt->tower[0]->transform.position();
    if (hand)
        anim = hand->GetComponent<Animator>();
    transform().SetPosition(a);
}

void TutorialController::Update() {
    Parameter(a);
    if (pc && pc->isWinning)
        gameObject()->SetActive(false);
}

void TutorialController::ShowHand(bool shown) {
    if (hand && hand->activeSelf() != shown)
        hand->SetActive(shown);
}

void TutorialController::Parameter(Vector3 /*pos*/) {
    if (!pc) {
        if (!warned_)
            Debug::LogWarning("TutorialController on '" + name() + "' has no hero to point for");
        warned_ = true;
        ShowHand(false);
        return;
    }
    Transform* floor = pc->transform().parent();
    if (!floor) {
        ShowHand(false);
        return;
    }
    // Two children, the drop point and the hero: he stands alone and idle, waiting to be moved on.
    count = floor->childCount();
    if (pc->isAttacking || pc->isDrag || count != 2) {
        ShowHand(false);
        return;
    }
    ShowHand(true);
    transform().SetPosition(floor->position());
    // The second tower's lower floor gets the hint that points upwards.
    bool moveY = false;
    if (bt && bt->tower.size() > 1 && bt->tower[1]) {
        const Transform& second = bt->tower[1]->transform;
        moveY = second.childCount() >= 3 && second.GetChild(1) == floor;
    }
    if (anim)
        anim->SetBool("MoveY", moveY);
}
