#pragma once
// What the level tool does, as functions the tests can call: design checks beyond what the file
// format rejects, the known drop lists, a bounded search for a winning drop list and a generator.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/LevelFile.h"

namespace LevelTools {

// Mistakes the loader accepts but a player would trip over; each names the tower and floor.
std::vector<std::string> Validate(const LevelDefinition& level);

// Kinds the loader keeps although they name nothing (an enemy kind outside 0..13, a sort type
// outside 0..3, a boss outside 0..12): the game then places nothing, or no boss, so no level
// may ship with one. Each names the field, "field: message".
std::vector<std::string> Errors(const LevelDefinition& level);

// levels/solutions.json: file name -> drop list "T:F,T:F,...".
std::map<std::string, std::string> LoadSolutions(const std::string& path);

// The phone screens every shipped level must be playable on, width x height.
using ScreenSize = std::pair<int, int>;
const std::vector<ScreenSize>& CheckedScreens();

struct SolveOptions {
    int maxDrops = 8;
    uint64_t seed = 1;
    int maxRuns = 20000;  // simulated runs before giving up
    // A drop list counts only when it wins on every one of these (the first one leads the search).
    std::vector<ScreenSize> screens = CheckedScreens();
    std::function<void(int runs, const std::string& best)> progress;
};
// A winning drop list found by playing prefixes, or none within the bounds.
std::optional<std::string> Solve(const std::string& levelFile, const SolveOptions& options);

// A random side-by-side level of `towers` enemy towers; harder with higher difficulty (1..5).
LevelDefinition Generate(uint64_t seed, int towers, int difficulty);

}  // namespace LevelTools
