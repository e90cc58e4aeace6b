#pragma once
// The hero and the bosses. The hero carries his number, his presentation, a contact shape the
// finger presses and, as a child, the trigger of his weapon. Bosses load from
// "Prefab/Character/Boss" in boss-kind order.

#include <vector>

#include "platform/Object.h"

struct CharacterTemplates {
    Prefab hero;
    std::vector<Prefab> bosses;  // by LevelController::Boss::BossPrefab
    std::vector<Prefab> bonusWeapons;

    static const CharacterTemplates& Get();
};

// The weapon skins a rewarded offer can show (the sprites of "Prefab/Character").
const std::vector<std::string>& OfferWeaponSprites();
