#pragma once
// A live floor: knows which of its children are occupants and which are chests, arranges them
// once into the floor's slots, and in vertical levels refuses drops while a gate is its last
// child.

#include <vector>

#include "game/battlefield/Layout.h"
#include "platform/Object.h"

class Enemy;
class Chest;
class Tower;

class Floor : public Behaviour<Floor> {
public:
    std::vector<Ref<Enemy>> enemy;
    std::vector<Ref<Chest>> chest;
    Ref<GameObject> point;
    bool isSort = false;
    Ref<Tower> thisTower;

    void Start() override;
    void Update() override;
    void Sort();
    void checkLock();

    const char* TypeName() const override { return "Floor"; }

private:
    void Place(const Layout::SlotRow& row);
};
