/*
 * Builds the segment's caption once, at start, from its multiplier.
 */
#include "game/match/BonusItem.h"

#include <cstdio>

void BonusItem::Start() {
    if (!text)
        return;
    char caption[16];
    std::snprintf(caption, sizeof caption, "x%d", static_cast<int>(value));
    text->text = caption;
}
