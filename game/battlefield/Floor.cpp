#include "game/battlefield/Floor.h"

#include <algorithm>

#include "game/battlefield/Chest.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/Princess.h"
#include "game/battlefield/Tower.h"

void Floor::Start() {
    isSort = false;
    point = transform().childCount() > 0 ? transform().GetChild(0)->gameObject() : nullptr;
    thisTower = GetComponentInParent<Tower>();
    Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject* child = t.GetChild(i)->gameObject();
        if (auto* e = child->GetComponent<Enemy>())
            if (std::find(enemy.begin(), enemy.end(), e) == enemy.end())
                enemy.emplace_back(e);
        if (auto* c = child->GetComponent<Chest>())
            if (std::find(chest.begin(), chest.end(), c) == chest.end())
                chest.emplace_back(c);
    }
}

void Floor::Update() {
    Sort();
    if (thisTower && thisTower->candestroy)
        checkLock();
}

// Once, by the row Layout gives for what the floor holds.
void Floor::Sort() {
    if (isSort)
        return;
    Transform& t = transform();
    std::vector<Layout::Held> held;
    for (int k = 1; k < t.childCount(); ++k) {
        GameObject* child = t.GetChild(k)->gameObject();
        if (child->CompareTag("Gate"))
            held.push_back(Layout::Held::Gate);
        else if (child->GetComponent<Chest>())
            held.push_back(child->CompareTag("Princess") ? Layout::Held::BonusPrincess
                                                         : Layout::Held::BonusChest);
        else if (child->GetComponent<Princess>())
            held.push_back(Layout::Held::Goal);
        else
            held.push_back(Layout::Held::Occupant);
    }
    if (const Layout::SlotRow* row = Layout::RowFor(held.data(), held.size()))
        Place(*row);
    isSort = true;
}

// Children 1 to row.n into the row's slots, by world position from the floor's (z unchanged).
void Floor::Place(const Layout::SlotRow& row) {
    Transform& t = transform();
    const Vector3 origin = t.position();
    for (size_t slot = 0; slot < row.n && static_cast<int>(slot) + 1 < t.childCount(); ++slot) {
        Transform* child = t.GetChild(static_cast<int>(slot) + 1);
        Vector3 p = child->position();
        child->SetPosition(Vector3(origin.x + row.at[slot].x, origin.y + row.at[slot].y, p.z));
    }
}

void Floor::checkLock() {
    // Only ever closes: the drop resolver opens a tower's points once the tower before it is
    // cleared, and runs first each frame, so a point is open when both rules allow it.
    Transform& t = transform();
    if (!point || t.childCount() == 0)
        return;
    if (t.GetChild(t.childCount() - 1)->gameObject()->CompareTag("Gate"))
        point->SetActive(false);
}
