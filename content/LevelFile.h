#pragma once
// Level files: one JSON file per level, named so that name order is play order. A file holds
// only the designer's data; BuildLevel wraps it in the full level template (the root tagged
// "LevelPrefab" with its controller, each tower with its camera and standard template lists).
//
// A malformed file is rejected with an error naming the file, the field and the value.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/battlefield/Layout.h"
#include "game/battlefield/LevelController.h"
#include "game/battlefield/Tower.h"
#include "platform/Object.h"

struct TowerDefinition {
    bool player = false;
    float DisBt2Floor = Layout::kFloorHeight;
    std::vector<Tower::Floor> floorsList;
};

struct LevelDefinition {
    std::string name;  // the file's stem, e.g. "Level 007"
    int playerHP = 0;
    bool canDestroy = true;
    int weaponValueMin = 0;
    int weaponValueMax = 0;
    int adsWeaponValue = 0;
    LevelController::Boss boss;
    std::vector<TowerDefinition> towers;
};

class LevelFileError : public std::runtime_error {
public:
    LevelFileError(std::string file, std::string field, const std::string& message);
    const std::string& file() const { return file_; }
    const std::string& field() const { return field_; }

private:
    std::string file_, field_;
};

namespace LevelFile {

// Bounds on what one file may ask for; past them the file is rejected naming the field. Far
// above any level a player can take in, and low enough that a level always builds and plays at
// full speed.
inline constexpr size_t kMaxFileBytes = 1 << 20;
inline constexpr size_t kMaxDepth = 32;
inline constexpr size_t kMaxTowers = 16;
inline constexpr size_t kMaxFloorsPerTower = 64;
inline constexpr size_t kMaxEntriesPerList = 16;

// Parses a level's JSON text, held to kMaxFileBytes like a file; `file` names it in errors.
LevelDefinition Parse(const std::string& text, const std::string& file);
LevelDefinition Load(const std::string& path);
// The JSON text of a definition (enumerations written as names).
std::string Write(const LevelDefinition& level);

// The full level template for a definition.
Prefab BuildLevel(const LevelDefinition& level);

// Every level file of a folder in name order; files that fail to parse are reported in
// `errors` (and logged) and left out.
std::vector<std::string> ListFolder(const std::string& folder);
std::vector<LevelDefinition> LoadFolder(const std::string& folder,
                                        std::vector<std::string>* errors = nullptr);

// The folder the game plays from (<assets>/Resources/Prefab/Level), unless tools replaced the
// level list with their own files.
std::string DefaultFolder();
void UseOnly(std::vector<std::string> files);
void UseDefaultFolder();

// Replaces the level list while it lives and then puts back the list it found, so a test that
// stops early (a failed assertion) never leaves its levels to the next one.
class ScopedLevelList {
public:
    explicit ScopedLevelList(std::vector<std::string> files);
    // Plays from the default folder while it lives.
    ScopedLevelList();
    ~ScopedLevelList();
    ScopedLevelList(const ScopedLevelList&) = delete;
    ScopedLevelList& operator=(const ScopedLevelList&) = delete;

private:
    std::vector<std::string> previous_;
    bool previousActive_;
};

}  // namespace LevelFile
