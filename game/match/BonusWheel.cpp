#include "game/match/BonusWheel.h"

#include <algorithm>
#include <limits>
#include <string>

#include "game/economy/GameManager.h"
#include "game/match/BonusItem.h"
#include "platform/Debug.h"
#include "platform/ui/LocalText.h"

Ref<BonusWheel> BonusWheel::Instance;

void BonusWheel::Awake() {
    // The first marker to wake holds the slot; another takes it only once that one is gone.
    if (!Instance)
        Instance = this;
}

void BonusWheel::Start() {
    col = GetComponent<Collider2D>();
    gm = FindObjectOfType<GameManager>();
}

void BonusWheel::Stop() {
    stopped_ = true;
    sweep.Pause();
}

// Held, not killed, by Stop: a video that did not pay leaves the player to choose again, and a
// bar left frozen would make every retry pay the multiplier it froze on.
void BonusWheel::Resume() {
    stopped_ = false;
    sweep.Play();
}

void BonusWheel::OnTriggerEnter2D(Collider2D* other) {
    if (stopped_ || !other || !other->CompareTag("Piece"))
        return;
    auto* item = other->GetComponent<BonusItem>();
    if (!item) {
        Debug::LogWarning("BonusWheel: piece '" + other->name() + "' has no BonusItem");
        return;
    }
    piece = item;
    value = item->value;
    if (btnText)
        LocalText::Show(btnText.get(), "win.collect",
                        {std::to_string(static_cast<int64_t>(value) * kCoinsPerStep)});
}

void BonusWheel::AddCoinBonus() {
    if (!gm)
        gm = FindObjectOfType<GameManager>();
    if (!gm) {
        Debug::LogError("BonusWheel: no GameManager in the scene; the bonus of " + std::to_string(value) +
                        " x 100 coins is not paid");
        return;
    }
    // Scene data sets the multipliers; a wild one must not wrap the wallet round.
    const int64_t coins =
        std::clamp<int64_t>(static_cast<int64_t>(value) * kCoinsPerStep, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max());
    // A multiplier of 30,000,000 gives 3,000,000,000 in 64 bits and is paid as 2,147,483,647.
    gm->AddCoins(static_cast<int32_t>(coins));
}
