/*
 * The click listener only counts taps; Update polls the count and activates the hidden target once
 * it exceeds 2.
 */
#include "game/match/CheatSelectLV.h"

void CheatSelectLV::Start() {
    count = 0;
    if (target)
        target->gameObject()->SetActive(false);
    if (cheatBtn) {
        Ref<CheatSelectLV> self(this);
        cheatBtn->onClick.AddListener([self] {
            if (self)
                ++self->count;
        });
    }
}

void CheatSelectLV::Update() {
    if (count > 2 && target && !target->gameObject()->activeSelf())
        target->gameObject()->SetActive(true);
}
