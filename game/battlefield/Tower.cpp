/*
 * Builds a tower from its floor definitions, then keeps the built objects in step with play.
 * DrawFloor creates a floor object and fills it with copies of the scene's templates; AddList
 * finds the floors again by tag among the tower's children and fills the floor, enemy and point
 * lists that the later per-frame steps work on. The candestroy flag, read from the level
 * controller at start, chooses between a vertical stack that sinks and carries a roof and a plain
 * row of rooms.
 */
#include "game/battlefield/Tower.h"

#include "game/battlefield/Enemy.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/LevelController.h"
#include "game/battlefield/OccupantKind.h"
#include "platform/Debug.h"
#include "platform/Render.h"
#include "platform/Tween.h"
#include "platform/World.h"

// Drawing comes first, since AddList collects only what is already a child of the tower. AddList
// also looks up lvController, so canDestroy can be read only after it.
void Tower::Start() {
    for (int i = 0; i < static_cast<int>(floorsList.size()); ++i) DrawFloor(i);
    AddList();
    if (lvController)
        candestroy = lvController->canDestroy;
}

// The order matters: new floors must be in the list before Sort places them, and DropFloor must
// take a departed floor out before ChangeSpr decides which floor is the top one.
void Tower::Update() {
    AddList();
    Sort();
    removeEnemy();
    if (candestroy)
        DropFloor();
    CheckGate();
    if (candestroy)
        ChangeSpr();
}

// Gives null when the template is unset, so callers must expect no object. The parent must exist,
// as it is dereferenced unchecked. warned_ is shared with Place and InstantiateFloor, so a tower
// reports its first missing template and stays quiet about later ones.
GameObject* Tower::Copy(const Prefab& prefab, GameObject* parent, const char* what) {
    if (!prefab) {
        // Invalid scene data: say so once instead of every floor.
        if (!warned_)
            Debug::LogWarning(std::string("Tower '") + name() + "' has no " + what + " template");
        warned_ = true;
        return nullptr;
    }
    return Instantiate(prefab, &parent->transform);
}

// The floor's children come in the order the fights and the layout rely on: the drop point, the
// occupants, the bonus objects, the princess, the chest, the gate, the key.
void Tower::DrawFloor(int index) {
    if (index < 0 || index >= static_cast<int>(floorsList.size()))
        return;
    // Taken by reference, so the isSorted mark set by PlaceOccupants stays in the stored
    // definition.
    Floor& d = floorsList[static_cast<size_t>(index)];
    GameObject* f = InstantiateFloor();
    if (!f)
        return;
    PlaceOccupants(d, f);
    PlaceGoalsAndLock(d, f);
}

// What the definition places, in the order OccupantKinds::Placements gives.
void Tower::PlaceOccupants(Floor& d, GameObject* f) {
    const OccupantKinds::FloorPlacements placed = OccupantKinds::Placements(d);
    for (const OccupantKinds::Placement& p : placed.occupants) Place(p, f);
    if (placed.sorted)
        d.isSorted = true;
}

// Bonus chests and princesses come in threes. Only the last gate and key are remembered, so the
// tower's key opens its last gate.
void Tower::PlaceGoalsAndLock(const Floor& d, GameObject* f) {
    if (d.levelBonusChest)
        for (int i = 0; i < 3; ++i) InstantiateChestBonusLV(f);
    if (d.levelBonusPrincess)
        for (int i = 0; i < 3; ++i) InstantiatePrincessBonusLV(f);
    if (d.princess)
        InstantiatePrincess(f);
    if (d.chest)
        InstantiateChest(f);
    if (d.locked)
        Gate = InstantiateGate(f);
    if (d.key)
        Key = InstantiateKey(f);
}

GameObject* Tower::Place(const OccupantKinds::Placement& p, GameObject* parent) {
    GameObject* o = nullptr;
    // A placement without a kind is treated as one from the enemy list.
    switch (p.kind ? p.kind->source : OccupantKind::EnemyList) {
        case OccupantKind::EnemyList: {
            // With a count above 1 the template is drawn at random from a run of the list: first 4
            // and count 3 give index 4, 5 or 6. Otherwise first is used as it is.
            const int index = p.count > 1 ? Random::Range(p.first, p.first + p.count) : p.first;
            if (index >= static_cast<int>(enemyPrefab.size())) {
                if (!warned_)
                    Debug::LogWarning("Tower '" + name() + "' has no enemy template " +
                                      std::to_string(index));
                warned_ = true;
                return nullptr;
            }
            o = Copy(enemyPrefab[static_cast<size_t>(index)], parent, "enemy");
            break;
        }
        case OccupantKind::Multiplier:
            // The draw starts at 0 and ignores p.first; Pick turns an index past the end of
            // itemPrefab into a missing template.
            o = InstantiateItem(parent, Random::Range(0, p.count));
            break;
        case OccupantKind::Weapon:
            o = InstantiateWeapon(parent);
            break;
        case OccupantKind::Trap:
            o = InstantiateObstacle(parent);
            break;
        default:
            return nullptr;
    }
    if (o) {
        // The number goes on the Enemy component, whatever the kind of occupant. A template
        // without that component is still placed, but carries no number.
        if (auto* c = o->GetComponent<Enemy>()) {
            c->MaxHp = p.value;
            if (p.kind && p.kind->source == OccupantKind::Multiplier)
                c->isMultiply = true;
        }
    }
    return o;
}

void Tower::addEnemy(Floor& definition, GameObject* floorTrns) {
    for (auto& entry : definition.ListEnemy)
        if (auto p = OccupantKinds::EnemyPlacement(entry, false))
            Place(*p, floorTrns);
}

// Places the single entry i, counted from 0; an index outside the list does nothing.
void Tower::add1Enemy(Floor& definition, GameObject* floorTrns, int i) {
    if (i < 0 || i >= static_cast<int>(definition.ListEnemy.size()))
        return;
    if (auto p = OccupantKinds::EnemyPlacement(definition.ListEnemy[static_cast<size_t>(i)], true))
        Place(*p, floorTrns);
}

void Tower::addObsNew(Floor& definition, GameObject* floorTrns) {
    for (auto& entry : definition.ListObs)
        if (auto p = OccupantKinds::ObstaclePlacement(entry))
            Place(*p, floorTrns);
}

void Tower::add1Obs(Floor& definition, GameObject* floorTrns, int i) {
    if (i < 0 || i >= static_cast<int>(definition.ListObs.size()))
        return;
    if (auto p = OccupantKinds::ObstaclePlacement(definition.ListObs[static_cast<size_t>(i)]))
        Place(*p, floorTrns);
}

GameObject* Tower::InstantiateFloor() {
    // For AddList to collect the new floors, floorParent must be unset or be the tower's own
    // transform, because only direct children are looked at.
    Transform* parent = floorParent ? floorParent.get() : &transform();
    if (!floorPrefab) {
        if (!warned_)
            Debug::LogWarning("Tower '" + name() + "' has no floor template");
        warned_ = true;
        return nullptr;
    }
    // Every floor starts at the parent's position; Sort spreads them out later.
    return Instantiate(floorPrefab.get(), parent->position(), Vector3(0.0f), parent);
}

namespace {
// Entry `index` of a template list, or none when the list has no such entry.
const Prefab& Pick(const std::vector<Prefab>& list, int index) {
    // Static, so the reference returned for a bad index stays valid after the call.
    static const Prefab none;
    if (index < 0 || index >= static_cast<int>(list.size()))
        return none;
    return list[static_cast<size_t>(index)];
}
}  // namespace

// Any one of the list, uniformly.
GameObject* Tower::CopyAny(const std::vector<Prefab>& list, GameObject* parent, const char* what) {
    // The upper bound is exclusive. For an empty list Pick gives the empty template, and Copy then
    // warns and returns null.
    return Copy(Pick(list, Random::Range(0, static_cast<int>(list.size()))), parent, what);
}

GameObject* Tower::InstantiateWeapon(GameObject* parent) {
    return CopyAny(weaponPrefab, parent, "weapon");
}

GameObject* Tower::InstantiateObstacle(GameObject* parent) {
    return CopyAny(obstaclePrefab, parent, "trap");
}

GameObject* Tower::InstantiateItem(GameObject* parent, int i) {
    return Copy(Pick(itemPrefab, i), parent, "multiplier");
}

GameObject* Tower::InstantiateChest(GameObject* parent) {
    return Copy(chestPrefab, parent, "chest");
}
GameObject* Tower::InstantiatePrincess(GameObject* parent) {
    return Copy(princessPrefab, parent, "princess");
}
GameObject* Tower::InstantiateGate(GameObject* parent) {
    return Copy(gatePrefab, parent, "gate");
}
GameObject* Tower::InstantiateKey(GameObject* parent) {
    return Copy(keyPrefab, parent, "key");
}
GameObject* Tower::InstantiateChestBonusLV(GameObject* parent) {
    return Copy(chestLVBonusPrefab, parent, "bonus chest");
}
GameObject* Tower::InstantiatePrincessBonusLV(GameObject* parent) {
    return Copy(princessLVBonusPrefab, parent, "bonus princess");
}

// Runs every frame and appends only floors not yet known, so the list keeps the order in which
// floors were found. Sort and ChangeSpr read that order as bottom to top.
void Tower::AddList() {
    lvController = FindObjectOfType<LevelController>();
    Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject* f = t.GetChild(i)->gameObject();
        // A known floor is skipped whole, so its children are read once, when it is first
        // collected. An enemy or drop point added to it afterwards does not reach the lists.
        if (!f->CompareTag("Floor") || IsInFloorList(f))
            continue;
        floor.emplace_back(f);
        inFloorList_[f] = f;
        for (int k = 0; k < f->transform.childCount(); ++k) {
            GameObject* c = f->transform.GetChild(k)->gameObject();
            if (c->CompareTag("Enemy"))
                enemy.emplace_back(c);
            if (c->CompareTag("ValidDrop"))
                point.emplace_back(c);
        }
    }
}

bool Tower::IsInFloorList(GameObject* candidate) const {
    auto it = inFloorList_.find(candidate);
    return it != inFloorList_.end() && it->second.get() == candidate;
}

void Tower::Sort() {
    if (sorted)
        return;
    // The count comes from the definitions, while at() gives null for a floor that has not been
    // collected, so such a pair is passed over.
    const int n = static_cast<int>(floorsList.size());
    auto at = [&](int i) -> GameObject* {
        return i < static_cast<int>(floor.size()) ? floor[static_cast<size_t>(i)].get() : nullptr;
    };
    if (candestroy) {
        for (int i = 0; i + 1 < n; ++i) {
            GameObject* below = at(i);
            GameObject* above = at(i + 1);
            if (!below || !above)
                continue;
            // Each floor is placed from the one below, already in its final place, so heights add
            // up: with the lowest at y, the next are at y + kFloorHeight and y + 2 * kFloorHeight.
            above->transform.SetPosition(below->transform.position() + Vector3(0, Layout::kFloorHeight, 0));
            // Set once a pair has been placed. A single floor never sets it, and the loop then
            // runs each frame with nothing to move.
            sorted = true;
        }
        return;
    }
    for (int i = 0; i + 1 < n; ++i) {
        GameObject* left = at(i);
        GameObject* right = at(i + 1);
        if (!left || !right)
            continue;
        right->transform.SetPosition(left->transform.position() + Vector3(Layout::kRoomWidth, 0, 0));
    }
    Transform& t = transform();
    // The rooms are children and move with the tower. Three rooms stand at 0, 1 and 2 widths from
    // it, so one width to the left puts the middle room where the tower stood.
    if (n == 3)
        t.SetPosition(t.position() + Vector3(-Layout::kRoomWidth, 0, 0));
    if (n == 2)
        t.SetPosition(t.position() + Vector3(-Layout::kPairShift, 0, 0));
    // Must be set after the shift, or the tower would move left again every frame.
    sorted = true;
}

void Tower::removeEnemy() {
    // Of two dead entries side by side, one goes per frame: in a, none, none, b the first none is
    // erased at index 1, then index 2 already holds b.
    for (size_t i = 0; i < enemy.size(); ++i) {
        // The entry that slides into i is looked at next frame.
        if (!enemy[i])
            enemy.erase(enemy.begin() + static_cast<long>(i));
    }
}

void Tower::DropFloor() {
    for (size_t i = 0; i < floor.size(); ++i) {
        // A floor counts as departed once its parent is no longer this tower.
        GameObject* f = floor[i].get();
        if (!f || f->transform.parent() == &transform())
            continue;
        // Only floors later in the list sink. If index 1 of four leaves, 2 and 3 go down by
        // DisBt2Floor and index 0 stays.
        for (size_t j = i + 1; j < floor.size(); ++j) {
            if (GameObject* above = floor[j].get())
                Tweens::MoveY(above->transform, above->transform.position().y - DisBt2Floor,
                              Layout::kSinkSeconds);
        }
        // Forgotten here too, so the floor would be collected as new if it became a child of this
        // tower again.
        inFloorList_.erase(f);
        floor.erase(floor.begin() + static_cast<long>(i));
    }
}

// Key reads as none both after the key object is gone and when none was placed, so a gate in a
// tower without a key goes on the first Update.
void Tower::CheckGate() {
    if (!Key && Gate)
        Destroy(Gate.get());
}

// Set anew each frame, so when the top floor leaves, the next one down gets the roof. Of three
// floors, index 2 gets top and 0 and 1 get middle; a lone floor gets top.
void Tower::ChangeSpr() {
    for (size_t i = 0; i < floor.size(); ++i) {
        GameObject* f = floor[i].get();
        if (!f)
            continue;
        if (auto* sprite = f->GetComponent<SpriteRenderer>())
            sprite->sprite = i + 1 == floor.size() ? top : middle;
    }
}
