#include "game/match/RandomImg.h"

#include "platform/World.h"

void RandomImg::Start() {
    if (!icon || img.empty())
        return;
    // As with the weapon offer, the last image of the list is never picked.
    icon->sprite = img[static_cast<size_t>(Random::Range(0, static_cast<int>(img.size()) - 1))];
}
