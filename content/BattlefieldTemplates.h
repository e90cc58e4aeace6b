#pragma once
// The standard templates a tower builds from: the floor, the occupants of every kind as
// OccupantKinds lists them (the enemies in its template order; weapons whose sprites are named
// after the hero skins they give, the multipliers, the traps), chests, princesses, the gate and
// the key.
// Built once per process; a template is never live in a scene.

#include <string>
#include <vector>

#include "platform/Object.h"

class Tower;

struct BattlefieldTemplates {
    Prefab floor;
    std::vector<Prefab> enemies;
    std::vector<Prefab> weapons;
    std::vector<Prefab> items;
    std::vector<Prefab> traps;
    Prefab chest, princess, gate, key, chestBonus, princessBonus;
    std::string topSprite = "FloorTop";
    std::string middleSprite = "FloorMiddle";

    static const BattlefieldTemplates& Get();
    // Gives a tower the standard template lists.
    void Equip(Tower& tower) const;
};
