#pragma once
// The settings key "Level": the zero-based index of the player's current level, and the number
// a player sees for it (the index + 1). Every reader shows the number through here, so a damaged
// or edited value far past the levels never wraps to a negative level anywhere.

#include <climits>

#include "platform/PlayerPrefs.h"

namespace LevelIndex {

inline constexpr const char* kKey = "Level";

inline int Stored() {
    return PlayerPrefs::GetInt(kKey, 0);
}

// index + 1, held at INT_MAX: the place after the last int is still past every level.
inline int Next(int index) {
    return index == INT_MAX ? INT_MAX : index + 1;
}

inline int Number(int index) {
    return Next(index);
}

}  // namespace LevelIndex
