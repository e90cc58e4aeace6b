/*
 * Holds the single definition of each resource folder path declared extern.
 */
#include "content/ResourcePaths.h"

namespace ResourcePaths {
const char* const kLevels = "Prefab/Level";
const char* const kBosses = "Prefab/Character/Boss";
const char* const kCharacters = "Prefab/Character";
}  // namespace ResourcePaths
