#include "game/battlefield/Floor.h"

#include <algorithm>
#include <span>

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

// Each child k lays the floor out by the table its own tag picks; a later child overwrites an
// earlier one, so normally the last child's layout stands.
void Floor::Sort() {
    if (isSort)
        return;
    Transform& t = transform();
    const int c = t.childCount();
    const Vector3 origin = t.position();
    bool goal = false;
    for (int k = 1; k < c; ++k) {
        GameObject* child = t.GetChild(k)->gameObject();
        goal = goal || child->GetComponent<Chest>() || child->GetComponent<Princess>();
    }
    for (int k = 1; k < c; ++k) {
        const bool gate = t.GetChild(k)->gameObject()->CompareTag("Gate");
        const std::span<const Layout::SlotRow> table =
            gate ? std::span<const Layout::SlotRow>(Layout::kGateSlots) : Layout::kPlainSlots;
        if (c >= static_cast<int>(table.size()))
            continue;
        const Layout::SlotRow& row = table[static_cast<size_t>(c)];
        if (row.occupantsOnly && goal)
            continue;
        for (size_t slot = 0; slot < row.n; ++slot) {
            Transform* child = t.GetChild(static_cast<int>(slot) + 1);
            Vector3 p = child->position();
            child->SetPosition(Vector3(origin.x + row.at[slot].x, origin.y + row.at[slot].y, p.z));
        }
    }
    isSort = true;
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
