#pragma once
// The resource folders the game loads its templates and sprites from.

namespace ResourcePaths {
extern const char* const kLevels;      // the level templates, in play order
extern const char* const kBosses;      // boss templates, in boss-kind order
extern const char* const kCharacters;  // sprites kept for the weapon offers
}  // namespace ResourcePaths
