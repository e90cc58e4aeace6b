#pragma once
// A bounded search for a winning drop list played in the simulator itself, prefix by prefix: the
// fallback of `resolve` when a known list no longer wins.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "levelrules/LevelTools.h"

namespace LevelTools {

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

}  // namespace LevelTools
