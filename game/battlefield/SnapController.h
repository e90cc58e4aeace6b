#pragma once
// Resolves where a released hero lands: the nearest open drop point within reach, the start
// point when that floor is closed, or back where he last stood. Opens a tower's drop points
// once the tower before it has no enemy left.

#include <vector>

#include "game/battlefield/Layout.h"
#include "platform/Object.h"

class BattleController;
class Player;
class PlayerController;
class Tower;

class SnapController : public Behaviour<SnapController> {
public:
    Ref<BattleController> battleController;
    Ref<GameObject> Level;
    std::vector<Ref<Tower>> towers;
    // Entry 0 is the hero's start point (scene data); the level's drop points follow.
    std::vector<Ref<GameObject>> points;
    std::vector<Ref<GameObject>> p;
    Ref<PlayerController> playerController;
    float snapRange = Layout::kSnapRange;
    // The rooms of a tower that takes no drop yet.
    static constexpr Color kClosedTint{0.55f, 0.55f, 0.6f, 1.0f};
    Vector3 resetPosition{0.0f};
    Vector3 startPos{0.0f};

    void Start() override;
    void Update() override;
    void checkXoa();
    void DisablePoint();
    void OnDragEnded(Player* draggAble);

    // Drop points are collected and opened before floors apply their gate lock, so that a
    // locked floor's point is still a candidate once its gate opens, and stays shut until then.
    int ExecutionOrder() const override { return -100; }
    const char* TypeName() const override { return "SnapController"; }

private:
    // The steps of OnDragEnded.
    GameObject* NearestOpenPoint(Vector3 at, float& distance) const;
    void LandOn(Player& draggAble, GameObject& point);
    void StartChestRun(Transform& hero, Vector3 target);
    void SendBack(Player& draggAble);

    bool collected_ = false;
    // The drop point of the last good drop: a release out of reach puts him back on it, on its
    // floor, wherever that floor stands by then. None: back to the start point.
    Ref<GameObject> resetPoint_;
};
