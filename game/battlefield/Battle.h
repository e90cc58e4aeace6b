#pragma once
// Tower combat, on every enemy tower. When the hero stands on one of the tower's floors it walks
// him up to the floor's first occupant and settles the fight by comparing numbers, counts his
// number up, down or by a factor, moves emptied floors over to the target tower (where the
// level's one bonus weapon may appear) and switches the tower's camera off when it is done.

#include <vector>

#include "platform/Coroutine.h"
#include "platform/Object.h"

class Enemy;
class Floor;
class LevelController;
class Player;
class PlayerController;
class Tower;
class VirtualCamera;

class Battle : public Behaviour<Battle> {
public:
    Ref<Tower> pTower;
    std::vector<Ref<Floor>> eFloor;
    std::vector<Ref<GameObject>> pFloor;
    std::vector<Prefab> weapon;
    Ref<VirtualCamera> cam;
    Ref<Enemy> wp;
    bool canDestroy = false;
    int countDuration = 1;
    Ref<Player> player;
    Ref<PlayerController> pc;
    bool canMultiply = true;
    int a = 0;
    Ref<LevelController> lvController;

    void Start() override;
    void Update() override;
    void FixedUpdate() override { playerInside(); }

    void AddParameters();
    void check();
    void playerInside();
    void CompareBattle(float x, int y, Enemy* occupant);
    void SpawnWeapon(GameObject* floorObject);
    void AddWeapon();

    IEnumerator count(float x, int y);
    IEnumerator multiCount(float x, int y);
    IEnumerator destroyA(Ref<GameObject> key);
    IEnumerator Delay();

    const char* TypeName() const override { return "Battle"; }

private:
    // The steps of one fixed step of the fight, in the order they run for each floor.
    void FightFirstOccupant(Floor& floor);
    void Fight(Enemy& occupant);
    bool CanMoveOver(const Floor& floor) const;
    void MoveOver(size_t i);
    void CameraStep(size_t i);
    void CountOpenedChests(Floor& floor);
    Vector3 TargetTop() const;

    void CameraOff();
    void HandOver();
};
