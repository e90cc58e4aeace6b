#pragma once
// Keeps the rule model honest: plays the same drop lists through the model and the simulator and
// compares the outcome and the hero's number after every drop.

#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "content/LevelFile.h"
#include "levelrules/RuleModel.h"

namespace CrossCheck {

struct Verdict {
    bool agree = true;
    std::string level;   // the level file
    std::string drops;   // the whole list, T:F,...
    uint64_t seed = 1;   // the simulator's
    std::string screen;  // WxH
    int firstDiff = -1;  // 0-based drop where they part, or the list's length when only the end differs
    std::string detail;  // what each side said there
    std::string Describe() const;
};

// One list on one level file, on one screen: the hero's number after each drop, how the level
// ends, and a drop the view does not let a finger make (the simulator's on-screen rule against the
// model's view, with the same reason). The bonus weapon's value is drawn by the game, so every
// value it may take is tried and the one that agrees longest is reported.
Verdict Compare(const std::string& levelFile, const LevelDefinition& level,
                const std::vector<RuleModel::Drop>& drops, uint64_t seed = 1, RuleModel::Screen screen = {});

struct Summary {
    int levels = 0, lists = 0;
    std::vector<Verdict> disagreements;
};

// `lists` random lists on each shipped level, then `randomLevels` random levels with `lists`
// lists each, written to `scratch`; played in `jobs` worker processes. `progress` is told after
// every batch of levels.
Summary Run(const std::vector<std::string>& shipped, int randomLevels, int lists, uint64_t seed,
            const std::string& scratch, bool stacked = true,
            const std::function<void(const Summary&)>& progress = {}, int jobs = 1);

}  // namespace CrossCheck
