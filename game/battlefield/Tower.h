#pragma once
// One tower of a level, the hero's own or an enemy's. At start it turns its floor definitions
// into floor objects with their numbered occupants; every frame it re-collects its floors,
// enemies and drop points, lays its floors out once, lowers the floors above one that moved to
// the hero's side, removes the gate once its key is gone, and puts the roof on the top floor.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/battlefield/EnumNames.h"
#include "game/battlefield/Layout.h"
#include "platform/Object.h"

class LevelController;
namespace OccupantKinds {
struct Placement;
}

class Tower : public Behaviour<Tower> {
public:
    // One floor's definition, as the designer wrote it.
    struct Floor {
        struct EnemyInFl {
            enum EnemiesPrefab : int32_t {
                Normal = 0,
                Baby,
                Bunny,
                Daddy,
                Flower,
                Freddy,
                King,
                Lizard,
                LongArm,
                Mommy,
                Poppy,
                Retile,
                SnackeGuy,
                FourArm,
                EnemiesPrefabCount,  // not a kind: how many there are
            };
            // The names level files give the kinds.
            static constexpr std::array<EnumNames::Entry<EnemiesPrefab>, EnemiesPrefabCount>
                kEnemiesPrefabNames{{
                    {Normal, "Normal"},
                    {Baby, "Baby"},
                    {Bunny, "Bunny"},
                    {Daddy, "Daddy"},
                    {Flower, "Flower"},
                    {Freddy, "Freddy"},
                    {King, "King"},
                    {Lizard, "Lizard"},
                    {LongArm, "LongArm"},
                    {Mommy, "Mommy"},
                    {Poppy, "Poppy"},
                    {Retile, "Retile"},
                    {SnackeGuy, "SnackeGuy"},
                    {FourArm, "FourArm"},
                }};
            static_assert(EnumNames::InOrder(kEnemiesPrefabNames),
                          "the enemy names must follow EnemiesPrefab");

            int HP = 0;
            EnemiesPrefab enemiesPrefab = Normal;
        };
        struct ObsInFL {
            int HP = 0;
            bool mutiply = false;
        };
        enum SortType : int32_t {
            OE = 0,
            EO = 1,
            EOE = 2,
            OEO = 3,
            SortTypeCount,  // not an order: how many there are
        };
        static constexpr std::array<EnumNames::Entry<SortType>, SortTypeCount> kSortTypeNames{{
            {OE, "OE"},
            {EO, "EO"},
            {EOE, "EOE"},
            {OEO, "OEO"},
        }};
        static_assert(EnumNames::InOrder(kSortTypeNames), "the sort names must follow SortType");

        std::vector<EnemyInFl> ListEnemy;
        std::vector<ObsInFL> ListObs;
        bool princess = false;
        bool chest = false;
        bool locked = false;
        bool key = false;
        bool levelBonusChest = false;
        bool levelBonusPrincess = false;
        SortType sortType = OE;
        bool isSorted = false;
    };

    // Scene data.
    std::vector<Floor> floorsList;
    Prefab floorPrefab;
    Ref<Transform> floorParent;
    Prefab chestPrefab, princessPrefab;
    Prefab gatePrefab, keyPrefab;
    Prefab chestLVBonusPrefab, princessLVBonusPrefab;
    std::vector<Prefab> enemyPrefab;
    std::vector<Prefab> weaponPrefab;
    std::vector<Prefab> itemPrefab;
    std::vector<Prefab> obstaclePrefab;
    float DisBt2Floor = Layout::kFloorHeight;
    std::string top, middle;  // sprite names

    // Run-time state.
    std::vector<Ref<GameObject>> floor;
    std::vector<Ref<GameObject>> enemy;
    std::vector<Ref<GameObject>> point;
    Ref<LevelController> lvController;
    bool candestroy = false;
    bool sorted = false;
    Ref<GameObject> Key, Gate;

    void Start() override;
    void Update() override;

    void DrawFloor(int index);
    void addEnemy(Floor& definition, GameObject* floorTrns);
    void add1Enemy(Floor& definition, GameObject* floorTrns, int i);
    void addObsNew(Floor& definition, GameObject* floorTrns);
    void add1Obs(Floor& definition, GameObject* floorTrns, int i);

    GameObject* InstantiateFloor();
    GameObject* InstantiateWeapon(GameObject* parent);
    GameObject* InstantiateObstacle(GameObject* parent);
    GameObject* InstantiateItem(GameObject* parent, int i);
    GameObject* InstantiateChest(GameObject* parent);
    GameObject* InstantiatePrincess(GameObject* parent);
    GameObject* InstantiateGate(GameObject* parent);
    GameObject* InstantiateKey(GameObject* parent);
    GameObject* InstantiateChestBonusLV(GameObject* parent);
    GameObject* InstantiatePrincessBonusLV(GameObject* parent);

    void AddList();
    void Sort();
    void removeEnemy();
    void DropFloor();
    void CheckGate();
    void ChangeSpr();

    const char* TypeName() const override { return "Tower"; }

private:
    GameObject* Copy(const Prefab& prefab, GameObject* parent, const char* what);
    GameObject* CopyAny(const std::vector<Prefab>& list, GameObject* parent, const char* what);
    // The steps of DrawFloor.
    void PlaceOccupants(Floor& d, GameObject* f);
    void PlaceGoalsAndLock(const Floor& d, GameObject* f);
    // One occupant from its template (see OccupantKinds::Placements), numbered.
    GameObject* Place(const OccupantKinds::Placement& placement, GameObject* parent);
    bool IsInFloorList(GameObject* candidate) const;
    bool warned_ = false;
    // The objects of `floor` by address, so that each frame's look over the tower's children
    // costs one lookup per child. An entry whose handle reads as none (or as another object)
    // is stale: that address may since hold a new object.
    std::unordered_map<const GameObject*, Ref<GameObject>> inFloorList_;
};
