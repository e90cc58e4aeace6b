#pragma once
// The standard templates a tower builds from: the floor, the seventeen enemies (the thirteen
// characters in kind order, then four plain ones), weapons whose sprites are named after the
// hero skins they give, two multipliers, traps, chests, princesses, the gate and the key.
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

// Names of the enemy templates in list order, for tools and tests.
const std::vector<std::string>& EnemyTemplateNames();
