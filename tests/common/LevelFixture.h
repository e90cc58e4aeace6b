#pragma once
// Builds a level from JSON text (as a level designer writes it) and puts it in the world.

#include <string>

#include "content/LevelFile.h"
#include "game/battlefield/Tower.h"
#include "platform/Object.h"

inline GameObject* SpawnLevel(const std::string& json, const std::string& file = "Level test.json") {
    Prefab prefab = LevelFile::BuildLevel(LevelFile::Parse(json, file));
    return Instantiate(prefab);
}

inline Tower* TowerAt(GameObject* level, int index) {
    return level->transform.GetChild(index)->gameObject()->GetComponent<Tower>();
}

// Names of a floor's children from index 1 on (its occupants and flagged objects in order).
inline std::vector<std::string> Occupants(GameObject* floor) {
    std::vector<std::string> names;
    for (int i = 1; i < floor->transform.childCount(); ++i)
        names.push_back(floor->transform.GetChild(i)->gameObject()->name);
    return names;
}
