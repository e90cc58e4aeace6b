#pragma once
// Checks a level tool makes on a level file beyond what the format rejects, the known drop lists,
// the screens every level is checked on and a simple generator.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/LevelFile.h"

namespace LevelTools {

// Mistakes the loader accepts but a player would trip over; each names the tower and floor.
std::vector<std::string> Validate(const LevelDefinition& level);

// Kinds the loader keeps although they name nothing (an enemy kind outside OccupantKinds, a sort type
// outside 0..3, a boss outside 0..12): the game then places nothing, or no boss, so no level
// may ship with one; likewise bonus weapon bounds that hold no value (weaponValueMin above
// weaponValueMax); and a floor whose things the room has no layout for (Layout::RowFor), drawn
// over one another. Each names the field, "field: message".
std::vector<std::string> Errors(const LevelDefinition& level);

// levels/solutions.json: file name -> drop list "T:F,T:F,...". Throws std::runtime_error naming
// `path` and the entry when the text is not one object of valid drop lists.
std::map<std::string, std::string> ParseSolutions(std::string_view text, const std::string& path);
std::map<std::string, std::string> LoadSolutions(const std::string& path);

// The phone screens every shipped level must be playable on, width x height.
using ScreenSize = std::pair<int, int>;
const std::vector<ScreenSize>& CheckedScreens();

// A random side-by-side level of `towers` enemy towers; harder with higher difficulty (1..5).
LevelDefinition Generate(uint64_t seed, int towers, int difficulty);

}  // namespace LevelTools
