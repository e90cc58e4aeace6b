#include "game/match/RandomImg.h"

#include "platform/World.h"

void RandomImg::Start() {
    if (!icon || img.empty())
        return;
    icon->sprite = img[static_cast<size_t>(Random::Range(0, static_cast<int>(img.size()) - 1))];
}
