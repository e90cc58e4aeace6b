/*
 * Checks level definitions, reads recorded solutions and generates simple levels from a seed.
 * Validate collects mistakes worth a designer's look, while Errors collects those that stop
 * LevelCheck::Check from publishing; both gather everything they find instead of stopping at the
 * first. LoadSolutions reads a file and leaves its content to ParseSolutions, which throws on the
 * first bad entry. CheckedScreens holds the screen sizes the other level checks share.
 */
#include "levelrules/LevelTools.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "game/battlefield/Layout.h"
#include "game/battlefield/OccupantKind.h"
#include "game/match/DropList.h"
#include "levelrules/RuleModel.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/TextEncoding.h"

namespace LevelTools {

std::vector<std::string> Validate(const LevelDefinition& level) {
    std::vector<std::string> problems;
    for (size_t t = 0; t < level.towers.size(); ++t) {
        const auto& tower = level.towers[t];
        // Counted afresh for each tower, because a key acts only on its own tower. The flags are
        // bools, so adding one counts it.
        int keys = 0, gates = 0;
        for (size_t f = 0; f < tower.floorsList.size(); ++f) {
            const auto& floor = tower.floorsList[f];
            std::string where = "towers[" + std::to_string(t) + "].floorsList[" + std::to_string(f) + "]";
            keys += floor.key;
            gates += floor.locked;
            // Tower 0 is taken to be the hero's by its position; the player flag is not looked at.
            if (t == 0 && (!floor.ListEnemy.empty() || !floor.ListObs.empty()))
                problems.push_back(where +
                                   ": the hero's own tower fights nothing; its occupants can never be taken");
            for (auto& e : floor.ListEnemy)
                if (e.HP <= 0)
                    problems.push_back(where + ": an enemy of " + std::to_string(e.HP) +
                                       " removes itself at once");
        }
        // A key only removes the last gate of its own tower, and a gate without a key on its tower
        // is gone in the first frame.
        std::string name = "towers[" + std::to_string(t) + "]";
        if (gates > 0 && keys == 0)
            problems.push_back(name + ": a locked floor but no key on this tower");
        if (keys > 0 && gates == 0)
            problems.push_back(name + ": a key but no locked floor on this tower");
        if (gates > 1)
            problems.push_back(name + ": " + std::to_string(gates) +
                               " locked floors; a key opens only the last");
    }
    if (level.playerHP <= 0)
        problems.push_back("playerHP: the hero starts dead at " + std::to_string(level.playerHP));
    return problems;
}

namespace {

// "3 bonus chests, 2 occupants and a gate": what a room holds, for a designer.
std::string Holding(const std::vector<Layout::Held>& held) {
    using H = Layout::Held;
    // The order of this table is the order of the sentence, whatever order the things were held
    // in.
    static const std::pair<H, std::pair<const char*, const char*>> kNames[] = {
        {H::BonusChest, {"a bonus chest", "bonus chests"}},
        {H::BonusPrincess, {"a bonus princess", "bonus princesses"}},
        {H::Occupant, {"an occupant", "occupants"}},
        {H::Goal, {"a goal", "goals"}},
        {H::Gate, {"a gate", "gates"}},
    };
    std::vector<std::string> parts;
    for (const auto& [kind, names] : kNames) {
        // Kinds that do not occur add no part, and several of one kind are merged: two occupants
        // and a gate become "2 occupants and a gate".
        const auto n = std::count(held.begin(), held.end(), kind);
        if (n == 1)
            parts.push_back(names.first);
        else if (n > 1)
            parts.push_back(std::to_string(n) + " " + names.second);
    }
    std::string out;
    // The last part is joined with "and", those between with a comma. With three parts, k = 1 gets
    // ", " and k = 2 gets " and "; a single part gets neither.
    for (size_t k = 0; k < parts.size(); ++k)
        out += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
    return out;
}

}  // namespace

std::vector<std::string> Errors(const LevelDefinition& level) {
    std::vector<std::string> errors;
    // Both 0 and last are valid, so with last at 3 a value of 4 or -1 is reported. The message
    // closes with what the bad value does to the level.
    auto check = [&](const std::string& field, int value, int last, const char* names, const char* effect) {
        if (value < 0 || value > last)
            errors.push_back(field + ": " + std::to_string(value) + " names no " + names + " (0 to " +
                             std::to_string(last) + "); " + effect);
    };
    for (size_t t = 0; t < level.towers.size(); ++t) {
        const auto& floors = level.towers[t].floorsList;
        for (size_t f = 0; f < floors.size(); ++f) {
            std::string where = "towers[" + std::to_string(t) + "].floorsList[" + std::to_string(f) + "]";
            const auto& enemies = floors[f].ListEnemy;
            for (size_t e = 0; e < enemies.size(); ++e)
                check(where + ".ListEnemy[" + std::to_string(e) + "].enemiesPrefab", enemies[e].enemiesPrefab,
                      static_cast<int>(OccupantKinds::EnemyKindCount()) - 1, "enemy",
                      "the entry places nothing");
            // OEO is passed as the highest sort type, so a type added after it would be reported
            // until this bound is raised.
            check(where + ".sortType", floors[f].sortType, Tower::Floor::OEO, "sort type",
                  "a floor with enemies and obstacles gets neither");
            const std::vector<Layout::Held> held = RuleModel::Held(floors[f]);
            // A room with one thing or none needs no arrangement, so the layout is looked up only
            // from two things on.
            if (held.size() > 1 && !Layout::RowFor(held.data(), held.size()))
                errors.push_back(where + ": the room has no layout for " + Holding(held) +
                                 "; they are drawn over one another");
        }
    }
    // SnackeGuy plays the same part here as OEO does for sort types: the highest index accepted.
    check("boss.bossPrefab", level.boss.bossPrefab, LevelController::Boss::SnackeGuy, "boss",
          "the level has no boss");
    // With both bounds set the bonus weapon is drawn from min up to max; the other way round
    // there is no such value. One bound 0 places no weapon at all.
    if (level.weaponValueMin != 0 && level.weaponValueMax != 0 && level.weaponValueMin > level.weaponValueMax)
        errors.push_back("weaponValueMin: " + std::to_string(level.weaponValueMin) +
                         " is above weaponValueMax " + std::to_string(level.weaponValueMax) +
                         "; no bonus weapon value can be drawn");
    return errors;
}

std::map<std::string, std::string> ParseSolutions(std::string_view text, const std::string& path) {
    nlohmann::json doc;
    try {
        // One object of strings: nothing in it nests deeper than that.
        doc = JsonInput::Parse(text, 2);
    } catch (const JsonInput::Error& e) {
        // Turned into a runtime_error that starts with the file's path, then the place inside the
        // JSON when one is known.
        throw std::runtime_error(path + ": " + (e.path().empty() ? "" : e.path() + ": ") + e.what());
    }
    if (!doc.is_object())
        throw std::runtime_error(path + ": expected an object of file name -> drop list");
    std::map<std::string, std::string> out;
    for (auto& [name, drops] : doc.items()) {
        const std::string where = path + ": " + JsonInput::KeyForPath(name) + ": ";
        if (!drops.is_string())
            throw std::runtime_error(where + "expected a drop list string, not " + JsonInput::Brief(drops));
        try {
            // Parsed only to reject a malformed list; the result is dropped and the original text
            // is stored below.
            DropList::Parse(drops.get_ref<const std::string&>());
        } catch (const std::invalid_argument& e) {
            throw std::runtime_error(where + e.what());
        }
        out[name] = drops.get<std::string>();
    }
    return out;
}

// Throws std::runtime_error both when the file cannot be read and when its content is wrong, so
// callers need only one handler.
std::map<std::string, std::string> LoadSolutions(const std::string& path) {
    auto read = TextEncoding::ReadFile(path);
    if (!read.text)
        throw std::runtime_error(read.Message());
    return ParseSolutions(*read.text, path);
}

// The order matters: LevelCheck solves on the first entry and leaves it unnamed in its notes. The
// list must not be empty, since Check takes its front.
const std::vector<ScreenSize>& CheckedScreens() {
    // The common tall phone, a taller one and a tablet.
    static const std::vector<ScreenSize> screens{{1080, 1920}, {1080, 2400}, {1536, 2048}};
    return screens;
}

// Builds one candidate without solving it, so a win is likely but not proven. Expects at least one
// tower, because the goal floor is added to the last one.
LevelDefinition Generate(uint64_t seed, int towers, int difficulty) {
    std::mt19937_64 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    LevelDefinition level;
    level.name = "Generated";
    level.playerHP = pick(5, 12);
    level.canDestroy = true;
    TowerDefinition home;
    home.player = true;
    home.floorsList.resize(1);
    level.towers.push_back(home);
    // Enemies a little below what the hero will have by then, so the order matters and the
    // margin shrinks with difficulty.
    int strength = level.playerHP;
    for (int t = 0; t < towers; ++t) {
        TowerDefinition tower;
        // Difficulty 1 gives 2 or 3 floors, and 3 or more gives 2 to 5.
        int floors = pick(2, 2 + std::min(difficulty, 3));
        for (int f = 0; f < floors; ++f) {
            Tower::Floor floor;
            int roll = pick(0, 9);
            // Traps grow with difficulty: at 1 only a roll of 0 makes one, at 10 rolls 0 to 5 do.
            // From 4 on this covers every roll below 3, so the adding branch is reached only while
            // strength is 6 or less.
            if (roll < 1 + difficulty / 2 && strength > 6) {
                // With strength at 7 or more the upper end is at least 2, and a trap takes at most
                // a third, so strength stays positive.
                floor.ListObs.push_back({-pick(1, strength / 3), false});
                strength += floor.ListObs.back().HP;
            } else if (roll < 3) {
                floor.ListObs.push_back({pick(2, 3 + strength / 4), false});
                strength += floor.ListObs.back().HP;
            } else {
                // At strength 20 and difficulty 4 the pick is 1 to 4, giving 16 to 19; at
                // difficulty 9 it is 1 to 2, giving 18 or 19.
                int hp = std::max(1, strength - pick(1, std::max(1, strength / (1 + difficulty))));
                floor.ListEnemy.push_back({hp, Tower::Floor::EnemyInFl::Normal});
                strength += hp;
            }
            tower.floorsList.push_back(floor);
        }
        level.towers.push_back(tower);
    }
    Tower::Floor goal;
    goal.princess = true;
    // At strength 40 the guard gets 29 to 39, so he can be beaten only after gathering most of
    // what the towers offer.
    goal.ListEnemy.push_back(
        {std::max(1, strength - 1 - pick(0, strength / 4)), Tower::Floor::EnemyInFl::King});
    level.towers.back().floorsList.push_back(goal);
    return level;
}

}  // namespace LevelTools
