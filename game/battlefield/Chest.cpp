/*
 * Reacts to the first touch by a collider tagged "Weapon": it pays the coins, marks the chest
 * opened, then picks sound and effect by object name.
 */
#include "game/battlefield/Chest.h"

#include "game/economy/GameManager.h"
#include "game/economy/SFXController.h"
#include "platform/Physics2D.h"

void Chest::Start() {
    anim = GetComponent<Animator>();
    gameManager = FindObjectOfType<GameManager>();
}

void Chest::OnTriggerEnter2D(Collider2D* other) {
    if (!other || !other->CompareTag("Weapon") || opened)
        return;
    // Through the wallet, whose add stops at the 32-bit limit instead of wrapping.
    if (gameManager)
        gameManager->AddCoins(20);
    // Blocks a second payment. Battle::CountOpenedChests also reads this flag to drop the chest
    // from its floor's list and count it.
    opened = true;
    if (!SFXController::IsSFXOn())
        return;
    SFXController* sfx = SFXController::sfxController.get();
    // The whole name is compared; an object under another name still pays.
    const std::string& n = gameObject()->name;
    if (n == "Chest LV bonus(Clone)") {
        if (sfx && sfx->lvBonus)
            sfx->lvBonus->PlayOneShot(chest);
        if (anim)
            anim->SetBool("isOpened", true);
    } else if (n == "PrincessLVBonus(Clone)") {
        if (sfx && sfx->lvBonus)
            sfx->lvBonus->PlayOneShot(princess);
        transform().localEulerAngles.y -= 180.0f;
        if (hitprefab) {
            GameObject* hit = Instantiate(hitprefab);
            hit->transform.SetPosition(other->transform().position());
        }
    }
}
