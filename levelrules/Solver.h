#pragma once
// Searches on the rule model: the shortest winning drop list, the difficulty of a level and a
// generator of levels near a wanted difficulty.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "levelrules/RuleModel.h"

namespace Solver {

struct Solution {
    bool found = false;
    std::vector<RuleModel::Drop> drops;  // shortest winning list when found
    // The bonus weapon is drawn at random: of its `values` possible values, the list wins with
    // `winning` of them (all of them when a list wins whatever is drawn).
    int winning = 0, values = 1;
    bool proven = true;  // false: the search stopped at its bounds before trying everything
    long long states = 0;
    long long bytes = 0, work = 0;  // what the search held and did, as Bounds counts them
    // Set when the search gave up at its memory or work bound: nothing can be said of the level.
    std::string outOfBounds;
    std::string why;   // when none is found: how far any branch lasts
    int rejected = 0;  // winning lists `accept` turned down
};

struct Bounds {
    int maxDrops = 40;
    long long maxStates = 2'000'000;
    // A position of a big level weighs kilobytes and each of its drops plays every floor, so a
    // count of positions bounds neither memory nor time. The search also stops once the positions
    // it keeps weigh `maxBytes` (their states and keys, roughly in bytes), or once it has done
    // `maxWork` (drops played times the level's floors: a measure of time the same on every
    // machine, so an answer never depends on how fast the search ran).
    long long maxBytes = 1LL << 30;
    long long maxWork = 2'000'000'000;
    // When set, a winning list counts only if this accepts it (the simulator on the checked
    // screens, say); the search goes on to the next shortest one, up to `maxCandidates`.
    std::function<bool(const std::vector<RuleModel::Drop>&)> accept;
    int maxCandidates = 50;
};

Solution Solve(const RuleModel::Level& level, const Bounds& bounds = {});

// Counts over orders of meetings: each step goes to a floor where something happens (an occupant,
// the bonus weapon, closed chests), stepping off first when he already stands there.
struct Difficulty {
    double winningOrders = 0, legalOrders = 0;  // the legal count stops growing at a bound
    bool bounded = false;
    int shortest = 0, longest = 0;  // meetings in a winning order
    int traps = 0;                  // distinct first meetings after which the level cannot be won
    int score = 1;                  // 1 (anyone wins) to 10 (only the one path)
};

Difficulty Measure(const RuleModel::Level& level, int weaponValue);

}  // namespace Solver
