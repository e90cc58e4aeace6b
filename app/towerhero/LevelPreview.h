#pragma once
// "Level Preview": one level of the level folder as it stands before play, seen through a main
// camera framing the hero's tower and the first enemy tower. The window and the screenshot
// tool fall back on it while no game scene plays levels; the render benchmark and the pixel
// tests use it to draw real level templates. The level is the one the settings key "Level"
// points at (0-based), as in the game.

#include <algorithm>
#include <string>

#include "content/LevelFile.h"
#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/PlayerPrefs.h"
#include "platform/World.h"

namespace LevelPreview {

inline const char* const kScene = "Level Preview";

// The camera a preview looks through: centred between the first two towers.
inline Camera* AddCamera(GameObject* level) {
    GameObject* o = GameObject::Create("Main Camera");
    o->tag = "MainCamera";
    auto* camera = o->AddComponent<Camera>();
    camera->orthographicSize = 8.0f;
    Vector3 at{3.0f, 3.5f, -10.0f};
    if (level && level->transform.childCount() >= 2) {
        Vector3 a = level->transform.GetChild(0)->position(), b = level->transform.GetChild(1)->position();
        at = Vector3((a.x + b.x) * 0.5f, std::min(a.y, b.y) + 4.0f, -10.0f);
    }
    o->transform.localPosition = at;
    return camera;
}

// The level at `index` (clamped to the list), or the next one that loads: a rejected file keeps
// its place, as in the game, so the levels after it keep their numbers.
inline GameObject* SpawnLevel(int index) {
    const auto files = LevelFile::ListFolder(LevelFile::DefaultFolder());
    if (files.empty())
        return nullptr;
    for (size_t i = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(files.size()) - 1));
         i < files.size(); ++i) {
        try {
            return Instantiate(LevelFile::BuildLevel(LevelFile::Load(files[i])));
        } catch (const LevelFileError& e) {
            Debug::LogError(std::string("Level rejected: ") + e.what());
        }
    }
    return nullptr;
}

inline void Register() {
    World::RegisterScene(kScene, [] { AddCamera(SpawnLevel(PlayerPrefs::GetInt("Level", 0))); });
}

}  // namespace LevelPreview
