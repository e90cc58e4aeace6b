#pragma once
// The level object's controller: the designer's per-level parameters. Sits on the level root
// (tagged "LevelPrefab"); towers and combat read these every frame.

#include <cstdint>

#include "platform/Object.h"

class LevelController : public Behaviour<LevelController> {
public:
    struct Boss {
        // Indexes the boss templates, which load in this order.
        enum BossPrefab : int32_t {
            Bunny = 0, Daddy, Flower, FourArm, Freddy, King, Lizard, LongArm, Mommy, Nightmare, Poppy, Retile,
            SnackeGuy,
        };
        int HP = 0;  // 0: the level has no boss
        BossPrefab bossPrefab = Bunny;
    };

    int playerHP = 0;
    bool canDestroy = true;
    int weaponValueMin = 0;
    int weaponValueMax = 0;
    int adsWeaponValue = 0;
    Boss boss;

    const char* TypeName() const override { return "LevelController"; }
};
