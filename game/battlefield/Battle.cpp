#include "game/battlefield/Battle.h"

#include <algorithm>
#include <cmath>

#include "game/battlefield/Chest.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/Floor.h"
#include "game/battlefield/Gate.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/LevelController.h"
#include "game/battlefield/NumberText.h"
#include "game/battlefield/OccupantKind.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "game/economy/SFXController.h"
#include "game/match/PlayView.h"
#include "game/match/PlayerController.h"
#include "platform/Camera.h"
#include "platform/Render.h"
#include "platform/Tween.h"
#include "platform/World.h"

namespace {

bool HasHero(const Floor& floor) {
    return floor.transform().Find("Hero") != nullptr;
}

std::string SpriteName(const GameObject& object) {
    auto* sprite = object.GetComponent<SpriteRenderer>();
    return sprite ? sprite->sprite : std::string();
}

}  // namespace

void Battle::Start() {
    player = FindObjectOfType<Player>();
    pc = FindObjectOfType<PlayerController>();
    lvController = FindObjectOfType<LevelController>();
    if (!cam) {
        Transform& t = transform();
        for (int i = 0; i < t.childCount() && !cam; ++i)
            if (t.GetChild(i)->gameObject()->CompareTag("TowerCam"))
                cam = t.GetChild(i)->gameObject()->GetComponent<VirtualCamera>();
    }
    canDestroy = lvController && lvController->canDestroy;
    if (!canDestroy)
        CameraOff();
    canMultiply = true;
}

void Battle::Update() {
    AddParameters();
    check();
    AddWeapon();
    HandOver();
}

void Battle::CameraOff() {
    if (cam)
        cam->gameObject()->SetActive(false);
}

// The camera steps of the fight switch a tower's camera off only when the hero stands on its last
// floor as its last occupant goes, or when its chests are open; a trap, an obstacle or a chest
// left behind, or a hero who stepped off early, would keep the next tower off screen. So the view
// goes on as soon as this tower has no enemy left and the play has moved past it, and the first
// enemy tower takes the hero's tower's camera with it.
void Battle::HandOver() {
    if (!lvController || !lvController->canDestroy || !cam)
        return;
    // The hero's tower's camera goes with the first enemy tower's even when the fight's own step
    // switched that one off first (which comes first depends on the frame the last enemy goes in).
    GameObject* home = nullptr;
    if (pTower && pTower->CompareTag("PlayerTower"))
        for (int i = 0; i < pTower->transform().childCount() && !home; ++i)
            if (GameObject* c = pTower->transform().GetChild(i)->gameObject(); c->CompareTag("TowerCam"))
                home = c;
    if (!cam->gameObject()->activeSelf() && !(home && home->activeSelf()))
        return;
    Tower* tower = GetComponent<Tower>();
    if (!tower)
        return;
    for (auto& e : tower->enemy)
        if (e && e->activeInHierarchy())
            return;
    Transform* root = transform().parent();
    int mine = -1;
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->GetChild(i) == &transform())
            mine = i;
    if (mine < 0 || PlayView::NextTower() <= mine)
        return;
    CameraOff();
    if (home)
        home->SetActive(false);
}

void Battle::AddParameters() {
    if (!eFloor.empty())
        return;
    for (Floor* f : gameObject()->GetComponentsInChildren<Floor>())
        if (f->CompareTag("Floor"))
            eFloor.emplace_back(f);
    if (pTower) {
        Transform& target = pTower->transform();
        for (int i = 0; i < target.childCount(); ++i) {
            GameObject* child = target.GetChild(i)->gameObject();
            if (child->CompareTag("Floor"))
                pFloor.emplace_back(child);
        }
    }
    if (pFloor.empty())
        canDestroy = false;
}

void Battle::check() {
    // Walks on after a removal on purpose: the entry that slid into i is pruned next frame.
    for (size_t i = 0; i < pFloor.size(); ++i) {
        GameObject* f = pFloor[i].get();
        if (!f || !pTower || f->transform.parent() != &pTower->transform())
            pFloor.erase(pFloor.begin() + static_cast<long>(i));
    }
}

// One fixed step of the fight, floor by floor, bottom first: the hero fights the first occupant
// of the floor he stands on, an emptied floor moves over to the target tower, and the tower's
// camera goes off once the tower is done.
void Battle::playerInside() {
    if (!player)
        return;
    for (size_t i = 0; i < eFloor.size(); ++i) {
        Floor* floor = eFloor[i].get();
        if (!floor)
            continue;
        FightFirstOccupant(*floor);
        if (CanMoveOver(*floor))
            MoveOver(i);
        CameraStep(i);
    }
}

void Battle::FightFirstOccupant(Floor& floor) {
    if (floor.enemy.empty())
        return;
    if (!HasHero(floor)) {
        // A beaten occupant leaves the list only once the hero has left the floor, so the next
        // one can be fought only after he has been dropped on it again.
        if (!floor.enemy.front())
            floor.enemy.erase(floor.enemy.begin());
        return;
    }
    // Once the beaten occupant is gone its dead entry stays first while he stands here: nothing
    // more is fought.
    if (Enemy* occupant = floor.enemy.front().get())
        Fight(*occupant);
}

// Repeats at every step while the hero stands before the occupant: after a won fight its number
// is 0, so the repeats compare against 0 and add nothing (a key starts another pick-up).
void Battle::Fight(Enemy& occupant) {
    const float ex = occupant.transform().position().x;
    const OccupantKind& kind = occupant.Kind();
    // He sets off towards where he meets an enemy; a later walk on the same line decides where
    // he stops when the kind has him come closer in.
    const float toEnemy = OccupantKinds::EnemyKind(Tower::Floor::EnemyInFl::Normal)->walkUp;
    Tweens::MoveX(player->transform(), ex - toEnemy, Layout::kWalkUpSeconds);
    if (kind.walkUp != toEnemy)
        Tweens::MoveX(player->transform(), ex - kind.walkUp, Layout::kWalkUpSeconds);
    CompareBattle(player->maxHp, occupant.MaxHp, &occupant);
    player->canDrag = true;
    if (Player::Beats(player->maxHp, occupant.MaxHp))
        occupant.MaxHp = 0;
}

// Only the drop point is left (no occupant, chest, goal or hero), the tower keeps its last floor,
// and nothing moves under a hero who is being carried.
bool Battle::CanMoveOver(const Floor& floor) const {
    return floor.transform().childCount() == 1 && eFloor.size() >= 2 && !player->isDragged && canDestroy &&
           pTower;
}

Vector3 Battle::TargetTop() const {
    for (auto it = pFloor.rbegin(); it != pFloor.rend(); ++it)
        if (*it)
            return (*it)->transform.position();
    return pTower->transform().position();
}

// The floor grows from nothing on top of the target tower; the weapon may appear once it has grown.
void Battle::MoveOver(size_t i) {
    GameObject* f = eFloor[i]->gameObject();
    f->SetActive(false);
    f->transform.SetPosition(TargetTop() + Vector3(0.0f, Layout::kFloorHeight, 0.0f));
    f->transform.localScale = Vector3(0.0f);
    // The walk goes on at i + 1 on purpose: the floor that slid into i fights next step.
    eFloor.erase(eFloor.begin() + static_cast<long>(i));
    pFloor.emplace_back(f);
    f->transform.SetParent(&pTower->transform(), true);
    f->SetActive(true);
    Ref<GameObject> moved = f;
    Tweens::Scale(f->transform, Vector3(Layout::kFloorScale.x, Layout::kFloorScale.y, Layout::kFloorScale.z),
                  Layout::kGrowSeconds)
        .OnComplete([this, moved] {
            if (moved)
                SpawnWeapon(moved.get());
        });
}

// The camera goes off when the hero, on the tower's one remaining floor, has beaten its last
// occupant, or when this tower's chests are all open. Switching it off hands the view to the
// next tower's camera by priority.
void Battle::CameraStep(size_t i) {
    Floor* first = eFloor.empty() ? nullptr : eFloor.front().get();
    if (first && !first->enemy.empty() && !player->isDragged && HasHero(*first)) {
        if (first->enemy.size() == 1 && !first->enemy.front() && eFloor.size() == 1)
            CameraOff();
        return;
    }
    // The floor now at i: the one just moved has gone, and the next one is looked at in its place.
    if (i >= eFloor.size())
        return;
    if (Floor* here = eFloor[i].get(); here && here->enemy.empty())
        CountOpenedChests(*here);
}

// A bonus floor holds three chests: the tower is done once three for each floor it still has are open.
void Battle::CountOpenedChests(Floor& floor) {
    for (size_t j = 0; j < floor.chest.size(); ++j) {
        Chest* chest = floor.chest[j].get();
        if (chest && chest->opened) {
            // Walks on on purpose: the chest that slid into j is counted next step.
            floor.chest.erase(floor.chest.begin() + static_cast<long>(j));
            ++a;
        }
        if (a == 3 * static_cast<int>(eFloor.size()))
            CameraOff();
    }
}

// The occupant's kind says what the meeting starts; this starts it.
void Battle::CompareBattle(float x, int y, Enemy* occupant) {
    if (!occupant || !pc)
        return;
    GameObject& o = *occupant->gameObject();
    const Meeting m = occupant->Kind().meet(x, y, canMultiply);
    if (m.takesLook)
        pc->isPickup = true;
    switch (m.act) {
        case Meeting::Count:
            if (m.strikes)
                pc->isAttacking = true;
            // Weapon sprites are named after the look they give the hero.
            if (m.takesLook)
                pc->ChangeSkin(SpriteName(o));
            // A trap counts him down, to 0 at the lowest; a beaten item adds 0.
            StartCoroutine(count(x, y));
            break;
        case Meeting::Multiply:
            pc->isPickup = true;
            StartCoroutine(multiCount(x, y));
            if (m.chimes)
                SFXController::Play(&SFXController::pickupItem);
            break;
        case Meeting::AddAtOnce:
            // An item worth as much as the hero or more is added at once, without a count; so is
            // such a multiplier's factor.
            if (player)
                player->maxHp = x + static_cast<float>(y);
            if (m.takesLook)
                pc->ChangeSkin(SpriteName(o));
            break;
        case Meeting::Die:
            occupant->isAttacking = true;
            StartCoroutine(Delay());
            break;
        case Meeting::TakeKey:
            pc->isPickup = true;
            StartCoroutine(destroyA(&o));
            break;
        case Meeting::Nothing:
            break;
    }
}

IEnumerator Battle::count(float x, int y) {
    return Player::CountBy(player, pc, x, y, countDuration, [flags = pc] {
        if (flags) {
            flags->isPickup = false;
            flags->isAttacking = false;
        }
    });
}

IEnumerator Battle::multiCount(float x, int y) {
    const float z = x * static_cast<float>(y);
    canMultiply = false;
    const float rate = std::fabs(z - x) / static_cast<float>(countDuration);
    co_await WaitForSeconds{1.0f};
    while (x != z) {
        // A dead hero stays at 0: a multiplication still counting cannot bring him back.
        if (pc && pc->isDead)
            co_return;
        x = NumberText::CountTowards(x, z, rate * Time::deltaTime());
        if (player) {
            if (player->HP)
                player->HP->text = NumberText::Truncated(x);
            player->maxHp = z;
        }
        co_await NextFrame{};
    }
    if (pc) {
        pc->isAttacking = false;
        pc->isPickup = false;
    }
    canMultiply = true;
}

// The gate opens as the key is taken; the key goes once the gate's opening has played, and its
// tower then removes the gate.
IEnumerator Battle::destroyA(Ref<GameObject> key) {
    if (Gate::Instance)
        Gate::Instance->isOpened = true;
    co_await WaitForSeconds{0.45f};
    if (key)
        Destroy(key.get());
    if (pc)
        pc->isPickup = false;
}

// The enemy's blow lands 0.6 s after it strikes.
IEnumerator Battle::Delay() {
    co_await WaitForSeconds{0.6f};
    if (pc)
        pc->isDead = true;
    if (player)
        player->maxHp = 0.0f;
}

void Battle::SpawnWeapon(GameObject* floorObject) {
    if (!lvController || !floorObject)
        return;
    if (lvController->weaponValueMax == 0 || lvController->weaponValueMin == 0)
        return;
    // A draw of exactly 0 places nothing.
    if (!(Random::value() > 0.0f))
        return;
    // One bonus weapon a level (canAdd), and none once this tower is down to its last floor.
    if (eFloor.size() < 2 || !lvController->canAdd || weapon.empty())
        return;
    // The last template is never chosen (unless it is the only one), and the maximum value
    // itself is never drawn.
    const int count = static_cast<int>(weapon.size());
    const Prefab& chosen = weapon[static_cast<size_t>(Random::Range(0, std::max(1, count - 1)))];
    GameObject* copy = Instantiate(chosen, &floorObject->transform);
    copy->transform.SetPosition(floorObject->transform.position() + Vector3(0.0f, -1.0f, 0.0f));
    wp = copy->GetComponent<Enemy>();
    if (wp)
        wp->MaxHp = Random::Range(lvController->weaponValueMin, lvController->weaponValueMax);
    lvController->canAdd = false;
}

// Taken as soon as the hero is dropped on its floor; the repeats until it is gone add 0.
void Battle::AddWeapon() {
    if (!wp || !player || !pc)
        return;
    Transform* parent = wp->transform().parent();
    if (!parent || parent != player->transform().parent())
        return;
    pc->isPickup = true;
    pc->ChangeSkin(SpriteName(*wp->gameObject()));
    StartCoroutine(count(player->maxHp, wp->MaxHp));
    wp->MaxHp = 0;
}
