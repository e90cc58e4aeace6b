#pragma once
// The level object's controller, on the level root (tagged "LevelPrefab"): the designer's
// per-level parameters; it creates the boss, gives the hero his starting number, labels the
// weapon offers, orders the tower cameras and chains the enemy towers so that each knows where
// its won floors go.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/battlefield/EnumNames.h"
#include "platform/Object.h"

class Battle;
class Player;
class VirtualCamera;

class LevelController : public Behaviour<LevelController> {
public:
    struct Boss {
        // Indexes the boss templates, which load in this order.
        enum BossPrefab : int32_t {
            Bunny = 0,
            Daddy,
            Flower,
            FourArm,
            Freddy,
            King,
            Lizard,
            LongArm,
            Mommy,
            Nightmare,
            Poppy,
            Retile,
            SnackeGuy,
            BossPrefabCount,  // not a boss: how many there are
        };
        // The names level files and the boss templates give the bosses.
        static constexpr std::array<EnumNames::Entry<BossPrefab>, BossPrefabCount> kBossPrefabNames{{
            {Bunny, "Bunny"},
            {Daddy, "Daddy"},
            {Flower, "Flower"},
            {FourArm, "FourArm"},
            {Freddy, "Freddy"},
            {King, "King"},
            {Lizard, "Lizard"},
            {LongArm, "LongArm"},
            {Mommy, "Mommy"},
            {Nightmare, "Nightmare"},
            {Poppy, "Poppy"},
            {Retile, "Retile"},
            {SnackeGuy, "SnackeGuy"},
        }};
        static_assert(EnumNames::InOrder(kBossPrefabNames), "the boss names must follow BossPrefab");

        int HP = 0;  // 0: the level has no boss
        BossPrefab bossPrefab = Bunny;
    };

    int playerHP = 0;
    bool canDestroy = true;
    int weaponValueMin = 0;
    int weaponValueMax = 0;
    int adsWeaponValue = 0;
    Boss boss;
    std::vector<Prefab> bossPrefab;
    std::vector<std::string> WeaponADS;
    Ref<Player> player;
    Ref<GameObject> WP1, WP2;
    std::vector<Ref<Battle>> towerInside;
    std::vector<Ref<VirtualCamera>> camera;
    bool canAdd = true;
    bool setHp = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void AddBoss(GameObject* parent);
    void AddWeaponAds(GameObject* button);
    void Add();
    void SorCam();
    void SortTower();
    // The rewarded weapon swap a button calls.
    void ChangeSkin();

    // Chains the towers before tower combat reads the chain in the same frame.
    int ExecutionOrder() const override { return -50; }
    const char* TypeName() const override { return "LevelController"; }
};
