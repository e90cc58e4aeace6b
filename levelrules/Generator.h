#pragma once
// Random and shaped levels and random drop lists: what the cross-check plays through the model and
// the simulator, and what `generate` starts from.

#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "content/LevelFile.h"
#include "levelrules/RuleModel.h"

namespace Generator {

// A random drop list that mostly goes where something happens (an open floor with an occupant, a
// weapon, a chest, the goal), sometimes anywhere on screen, sometimes back home, and now and then
// to a floor the level's view hides (which ends the list).
std::vector<RuleModel::Drop> RandomDrops(const RuleModel::Level& level, std::mt19937_64& rng, int maxDrops);

// A random level using every mechanic: side by side or stacked, keys and gates, goals, chests,
// the boss, the bonus weapon, every sort order.
// `stacked` false keeps to side-by-side levels.
LevelDefinition RandomLevel(std::mt19937_64& rng, bool stacked = true);

// What a designer asks the generator for.
struct Shape {
    int towers = 0;  // enemy towers (rows when stacked); 0: any
    bool boss = false;
    bool stacked = false;
    std::set<std::string> mechanics;  // chest, key, multiplier, trap, eoe, oeo, eo, weapon, princess
    int difficulty = 4;               // 1 to 10: how thin the margins are
};

// A level of that shape: floors laid out in an intended order with the hero's number tracked, so
// most candidates can be won; the solver decides which can.
LevelDefinition ShapedLevel(std::mt19937_64& rng, const Shape& shape);

// The level of that shape nearest the shape's difficulty among a few hundred candidates: each
// won by the solver and by the model on every checked screen, then by `accept` when given (the
// level tool replays it in the game). None when no candidate of the seed passes.
struct Generated {
    LevelDefinition level;
    std::vector<RuleModel::Drop> drops;
    int difficulty = 0;
};
std::optional<Generated> Nearest(
    uint64_t seed, const Shape& shape,
    const std::function<bool(const LevelDefinition&, const std::vector<RuleModel::Drop>&)>& accept = {});

}  // namespace Generator
