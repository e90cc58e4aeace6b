#include "game/battlefield/SnapController.h"

#include <cmath>

#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "game/match/BattleController.h"
#include "game/match/PlayerController.h"
#include "game/match/RefusalShake.h"
#include "platform/Render.h"
#include "platform/Tween.h"

void SnapController::Start() {
    battleController = FindObjectOfType<BattleController>();
    snapRange = Layout::kSnapRange;
    Level = GameObject::FindWithTag("LevelPrefab");
    if (Level) {
        Transform& root = Level->transform;
        for (int i = 0; i < root.childCount(); ++i)
            if (auto* tower = root.GetChild(i)->gameObject()->GetComponent<Tower>())
                towers.emplace_back(tower);
    }
    Player* hero = Player::Instance.get();
    if (!hero)
        return;
    playerController = hero->GetComponent<PlayerController>();
    if (!points.empty() && points[0]) {
        startPos = resetPosition = points[0]->transform.position();
        hero->transform().SetPosition(startPos);
    }
    hero->dragEndedCallback = [this](Player* p) { OnDragEnded(p); };
}

void SnapController::Update() {
    if (!collected_) {
        collected_ = true;
        for (GameObject* point : GameObject::FindGameObjectsWithTag("ValidDrop")) {
            p.emplace_back(point);
            points.emplace_back(point);
        }
    }
    checkXoa();
    DisablePoint();
}

void SnapController::checkXoa() {
    for (size_t i = 0; i < points.size(); ++i) {
        GameObject* point = points[i].get();
        Transform* parent = point ? point->transform.parent() : nullptr;
        if (!point || (parent && !parent->gameObject()->activeSelf()))
            points.erase(points.begin() + static_cast<long>(i));
    }
}

void SnapController::DisablePoint() {
    for (size_t i = 1; i < towers.size(); ++i) {
        Tower* before = towers[i - 1].get();
        Tower* tower = towers[i].get();
        if (!before || !tower)
            continue;
        bool open = before->enemy.empty();
        for (auto& point : tower->point)
            if (point)
                point->SetActive(open);
        // Its rooms are dimmed while it takes no drop, so that the player sees which he can reach.
        const Color tint = open ? Color(1.0f) : kClosedTint;
        for (auto& floor : tower->floor)
            if (auto* room = floor ? floor->GetComponent<SpriteRenderer>() : nullptr;
                room && room->color != tint)
                room->color = tint;
    }
}

// The nearest open point decides: within reach on an open floor he lands there; within reach
// of a closed floor he goes back to the start; out of reach he goes back where he last stood.
void SnapController::OnDragEnded(Player* draggAble) {
    float d = -1.0f;
    GameObject* nearest = NearestOpenPoint(draggAble->transform().position(), d);
    if (!nearest)
        return;  // every point is closed: he stays where the finger left him
    Transform* floor = nearest->transform.parent();
    if (d <= snapRange && (!floor || floor->gameObject()->activeSelf())) {
        LandOn(*draggAble, *nearest);
    } else if (d <= snapRange) {
        resetPosition = startPos;
        resetPoint_ = nullptr;
        draggAble->transform().SetPosition(startPos);
        RefusalShake::Play(*draggAble->gameObject());
    } else {
        SendBack(*draggAble);
        RefusalShake::Play(*draggAble->gameObject());
    }
}

// Distances in the x-y plane; of two points equally near the earlier in `points` wins.
GameObject* SnapController::NearestOpenPoint(Vector3 at, float& distance) const {
    GameObject* nearest = nullptr;
    for (auto& ref : points) {
        GameObject* point = ref.get();
        if (!point || !point->activeSelf())
            continue;
        Vector3 q = point->transform.position();
        float dist = std::hypot(q.x - at.x, q.y - at.y);
        if (!nearest || dist < distance) {
            nearest = point;
            distance = dist;
        }
    }
    return nearest;
}

void SnapController::LandOn(Player& draggAble, GameObject& point) {
    Transform& hero = draggAble.transform();
    const Vector3 target = point.transform.position();
    hero.SetPosition(target);
    hero.SetParent(point.transform.parent());
    resetPosition = hero.position();
    resetPoint_ = &point;
    draggAble.isDragged = false;
    Vector3 fromStart = target - startPos;
    float squared = fromStart.x * fromStart.x + fromStart.y * fromStart.y + fromStart.z * fromStart.z;
    // In a level of several chests every drop but the one back on the start point is a run at them.
    if (battleController && battleController->chests.size() >= 2 && squared >= 1e-10f)
        StartChestRun(hero, target);
}

// The hero slaps his way past the point and steps back onto it.
void SnapController::StartChestRun(Transform& hero, Vector3 target) {
    if (Player::Instance)
        Player::Instance->canDrag = false;
    if (playerController)
        playerController->isSlap = true;
    Ref<PlayerController> pc = playerController;
    Ref<Transform> heroRef = &hero;
    Tweens::MoveX(hero, target.x + Layout::kChestRunOut, Layout::kChestRunOutSeconds)
        .OnComplete([pc, heroRef, target] {
            if (pc)
                pc->isSlap = false;
            if (heroRef)
                Tweens::MoveX(*heroRef, target.x, Layout::kChestRunBackSeconds);
        });
}

void SnapController::SendBack(Player& draggAble) {
    Transform& hero = draggAble.transform();
    Transform* last = resetPoint_ ? resetPoint_->transform.parent() : nullptr;
    if (!last || !last->gameObject()->activeInHierarchy()) {
        hero.SetPosition(resetPosition);
        return;
    }
    // Back onto the floor itself: left standing where it was, without a parent, he would be on
    // no floor at all, and the floor would move away under him.
    resetPosition = resetPoint_->transform.position();
    hero.SetPosition(resetPosition);
    hero.SetParent(last);
    draggAble.isDragged = false;
}
