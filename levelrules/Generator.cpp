/*
 * Makes random levels and drop lists, and searches for a generated level of a wanted difficulty.
 * RandomLevel mixes floors freely and may give a level nobody can win, while ShapedLevel tracks
 * the hero's number floor by floor and keeps enemies just below it. Nearest draws ShapedLevel
 * candidates from one seeded engine, solves and measures each, and keeps the closest that passes
 * its checks. The engine is passed by reference throughout, so adding, dropping or reordering a
 * single draw changes everything generated after it.
 */
#include "levelrules/Generator.h"

#include <algorithm>

#include "game/battlefield/OccupantKind.h"
#include "levelrules/GameGeometry.h"
#include "levelrules/LevelCheck.h"
#include "levelrules/Solver.h"

namespace Generator {

using RuleModel::Drop;

namespace {

// Both ends are included and lo must not exceed hi, which is why computed upper ends are often
// wrapped in std::max(1, ...).
int Pick(std::mt19937_64& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}
// Pick gives 0 to 99, so a percent of 30 holds for 0 to 29; 0 never holds and 100 always does.
bool Chance(std::mt19937_64& rng, int percent) {
    return Pick(rng, 0, 99) < percent;
}

// Any kind a level file may name in ListEnemy, so a new kind is played the day it is added.
int AnyEnemyKind(std::mt19937_64& rng) {
    return Pick(rng, 0, static_cast<int>(OccupantKinds::EnemyKindCount()) - 1);
}

}  // namespace

// Plays the level as it builds the list, so each drop is chosen from the position the earlier ones
// lead to. maxDrops must be at least 1. The list can end sooner than the drawn length: when the
// level is decided, when no drop is left to choose, or after a hidden drop.
std::vector<Drop> RandomDrops(const RuleModel::Level& level, std::mt19937_64& rng, int maxDrops) {
    std::vector<Drop> drops;
    RuleModel::State s = RuleModel::Start(level, level.WeaponValue(0));
    const int length = Pick(rng, 1, maxDrops);
    while (static_cast<int>(drops.size()) < length && s.status == RuleModel::Status::Playing) {
        std::vector<Drop> open, busy, hidden;
        for (auto& d : RuleModel::Drops(s)) {
            // Each candidate is tried on a copy, so s stays at the current position while the
            // drops are sorted into groups.
            RuleModel::State next = s;
            auto r = RuleModel::Play(level, next, d);
            if (r.reach != RuleModel::Reach::Yes) {
                hidden.push_back(d);
                continue;
            }
            open.push_back(d);
            // busy is a subset of open: the drops that fought, opened something or decided the
            // level.
            if (r.fought || next.opened != s.opened || next.status != s.status)
                busy.push_back(d);
        }
        auto any = [&](const std::vector<Drop>& from) {
            // The list must not be empty, or the upper end of the pick would be -1; each caller
            // below tests that first.
            return from[static_cast<size_t>(Pick(rng, 0, static_cast<int>(from.size()) - 1))];
        };
        Drop d;
        // With every group filled, rolls 0 to 5 take a hidden drop, 6 to 69 a busy one, 70 to 84
        // send him home and the rest take any open drop. An empty group passes its rolls on: with
        // nothing busy, a roll of 50 goes to the home test.
        const int roll = Pick(rng, 0, 99);
        const Drop home{0, 0};
        // Now and then a drop the view hides, which ends the list: the model must refuse it too.
        if ((roll < 6 || open.empty()) && !hidden.empty())
            d = any(hidden);
        else if (open.empty())
            break;
        else if (roll < 70 && !busy.empty())
            d = any(busy);
        else if (roll < 85 && std::find(open.begin(), open.end(), home) != open.end())
            d = home;
        else
            d = any(open);
        drops.push_back(d);
        // This time s itself moves on. The drop is already in the list, so a refused one stays as
        // its last entry.
        if (RuleModel::Play(level, s, d).reach != RuleModel::Reach::Yes)
            break;
    }
    return drops;
}

// Nothing here makes sure that the level can be won: strength is only a rough guess at the hero's
// number, used to keep values in a plausible range.
LevelDefinition RandomLevel(std::mt19937_64& rng, bool stacked) {
    using Floor = Tower::Floor;
    LevelDefinition level;
    level.name = "Random";
    // With stacked false the first test settles it and no random number is drawn; otherwise about
    // one level in five gets canDestroy false.
    level.canDestroy = !stacked || !Chance(rng, 20);
    level.playerHP = Pick(rng, 3, 20);
    level.adsWeaponValue = 10;
    const int enemyTowers = level.canDestroy ? Pick(rng, 1, 4) : Pick(rng, 2, 5);
    const int kind = Pick(rng, 0, 3);  // goal, boss, chests, plain
    if (level.canDestroy && Chance(rng, 30)) {
        level.weaponValueMin = Pick(rng, 1, 6);
        // The maximum is at least one above the minimum, which keeps to the rule in
        // LevelTools::Errors that the minimum may not be the larger.
        level.weaponValueMax = level.weaponValueMin + Pick(rng, 1, 4);
    }
    // Tower 0 is the hero's own, with a single empty floor; this is the {0, 0} that RandomDrops
    // uses as home.
    TowerDefinition home;
    home.player = true;
    home.floorsList.resize(1);
    level.towers.push_back(home);
    int strength = level.playerHP;
    auto enemy = [&](bool weak) {
        // At strength 10 a weak enemy gets 1 to 9, below the guess, and any other gets 5 to 14,
        // which may be too strong.
        int hp = weak ? Pick(rng, 1, std::max(1, strength - 1))
                      : Pick(rng, std::max(1, strength / 2), strength + 4);
        return Floor::EnemyInFl{hp, static_cast<Floor::EnemyInFl::EnemiesPrefab>(AnyEnemyKind(rng))};
    };
    auto obstacle = [&]() -> Floor::ObsInFL {
        // Half of the obstacles add 1 to 8, a fifth multiply by 2 or 3, and the rest subtract up
        // to half of strength.
        int roll = Pick(rng, 0, 9);
        if (roll < 5)
            return {Pick(rng, 1, 8), false};
        if (roll < 7)
            return {Pick(rng, 2, 3), true};
        return {-Pick(rng, 1, std::max(1, strength / 2)), false};
    };
    for (int t = 0; t < enemyTowers; ++t) {
        TowerDefinition tower;
        const int floors = level.canDestroy ? Pick(rng, 1, 4) : Pick(rng, 2, 3);
        for (int f = 0; f < floors; ++f) {
            Floor floor;
            int roll = Pick(rng, 0, 9);
            if (roll < 5) {
                floor.ListEnemy.push_back(enemy(Chance(rng, 75)));
            } else if (roll < 7) {
                floor.ListObs.push_back(obstacle());
            } else {
                floor.sortType = static_cast<Floor::SortType>(Pick(rng, 0, 3));
                // EOE needs two enemies and OEO two obstacles; the other sort types take one or
                // two of each.
                int enemies = floor.sortType == Floor::EOE ? 2 : Pick(rng, 1, 2);
                int obstacles = floor.sortType == Floor::OEO ? 2 : Pick(rng, 1, 2);
                for (int i = 0; i < enemies; ++i) floor.ListEnemy.push_back(enemy(Chance(rng, 70)));
                for (int i = 0; i < obstacles; ++i) floor.ListObs.push_back(obstacle());
            }
            // Each enemy counts towards strength with an even chance, and obstacles never do, so
            // the guess drifts from what the hero can really reach.
            for (auto& e : floor.ListEnemy) strength += Chance(rng, 50) ? e.HP : 0;
            tower.floorsList.push_back(floor);
        }
        if (Chance(rng, 20)) {
            // A key and a gate, most often on the same tower.
            int keyAt = Pick(rng, 0, floors - 1);
            // The gate's floor is drawn separately from the key's, so both can land on the same
            // floor. In the other 15 percent the key is left without a gate from this step.
            tower.floorsList[static_cast<size_t>(keyAt)].key = true;
            if (Chance(rng, 85))
                tower.floorsList[static_cast<size_t>(Pick(rng, 0, floors - 1))].locked = true;
        }
        level.towers.push_back(tower);
    }
    auto& last = level.towers.back().floorsList;
    // Kind 3 matches no branch and leaves the towers as they are.
    if (kind == 0) {
        Floor goal;
        (Chance(rng, 50) ? goal.princess : goal.chest) = true;
        if (Chance(rng, 60))
            goal.ListEnemy.push_back(enemy(Chance(rng, 70)));
        // front() is valid because every enemy tower got at least one floor above.
        if (Chance(rng, 15))
            goal.locked = true, level.towers.back().floorsList.front().key = true;
        last.push_back(goal);
    } else if (kind == 1) {
        level.boss.HP = Pick(rng, std::max(1, strength / 2), strength * 2);
        level.boss.bossPrefab = static_cast<LevelController::Boss::BossPrefab>(Pick(rng, 0, 12));
    } else if (kind == 2) {
        Floor bonus;
        (Chance(rng, 50) ? bonus.levelBonusChest : bonus.levelBonusPrincess) = true;
        if (Chance(rng, 30))
            bonus.ListEnemy.push_back(enemy(true));
        last.push_back(bonus);
    }
    return level;
}

// Lays the floors in the order the hero is meant to take them. Each enemy's value is drawn from
// strength before that value is added, so changing the order of those two steps would make enemies
// too strong for him.
LevelDefinition ShapedLevel(std::mt19937_64& rng, const Shape& shape) {
    using Floor = Tower::Floor;
    auto has = [&](const char* m) { return shape.mechanics.count(m) > 0; };
    LevelDefinition level;
    level.name = "Generated";
    level.canDestroy = !shape.stacked;
    level.playerHP = Pick(rng, 5, 12);
    level.adsWeaponValue = 10 + 5 * shape.difficulty;
    const int towers = shape.towers > 0 ? shape.towers : shape.stacked ? Pick(rng, 2, 4) : Pick(rng, 1, 3);
    if (has("weapon") && level.canDestroy) {
        level.weaponValueMin = Pick(rng, 2, 5);
        level.weaponValueMax = level.weaponValueMin + Pick(rng, 2, 5);
    }
    TowerDefinition home;
    home.player = true;
    home.floorsList.resize(1);
    level.towers.push_back(home);
    float strength = static_cast<float>(level.playerHP);
    // Thin margins at high difficulty: an enemy this close below what the hero has by then.
    auto beatable = [&] {
        // At strength 20 and difficulty 4, room is 19 and margin is 19 * 7 / 12 = 11, so the enemy
        // gets 9 to 19. At difficulty 10 the margin is 1 and the enemy is exactly 19. Multiplying
        // before dividing matters, since this is integer arithmetic.
        const int room = std::max(1, static_cast<int>(strength) - 1);
        const int margin = std::max(1, room * (11 - shape.difficulty) / 12);
        return std::max(1, static_cast<int>(strength) - Pick(rng, 1, margin));
    };
    auto kind = [&] { return static_cast<Floor::EnemyInFl::EnemiesPrefab>(AnyEnemyKind(rng)); };
    std::vector<std::string> sorts;
    for (const char* m : {"eoe", "oeo", "eo"})
        if (has(m))
            sorts.push_back(m);
    for (int t = 0; t < towers; ++t) {
        TowerDefinition tower;
        // Side by side, the tallest tower has 3 floors below difficulty 4, 4 floors from there and
        // 5 from difficulty 8.
        const int floors = shape.stacked ? Pick(rng, 2, 3) : Pick(rng, 2, 3 + shape.difficulty / 4);
        for (int f = 0; f < floors; ++f) {
            Floor floor;
            // One roll runs down the whole ladder, so a mechanic the shape lacks passes its rolls
            // to the next test. With no mechanics asked for, 0 to 5 give an adding obstacle and 6
            // to 9 an enemy.
            const int roll = Pick(rng, 0, 9);
            if (!sorts.empty() && roll < 3) {
                const std::string s =
                    sorts[static_cast<size_t>(Pick(rng, 0, static_cast<int>(sorts.size()) - 1))];
                floor.sortType = s == "eoe" ? Floor::EOE : s == "oeo" ? Floor::OEO : Floor::EO;
                const int enemies = s == "eoe" ? 2 : 1, obstacles = s == "oeo" ? 2 : 1;
                for (int i = 0; i < enemies; ++i) {
                    floor.ListEnemy.push_back({beatable(), kind()});
                    strength += static_cast<float>(floor.ListEnemy.back().HP);
                }
                for (int i = 0; i < obstacles; ++i) {
                    floor.ListObs.push_back({Pick(rng, 2, 4 + shape.difficulty), false});
                    strength += static_cast<float>(floor.ListObs.back().HP);
                }
            } else if (has("trap") && roll < 4 && strength > 6) {
                // The test for strength above 6 keeps this range valid: at 7 it is 2 to 3. The
                // stored value is negative, so adding it below lowers strength.
                floor.ListObs.push_back({-Pick(rng, 2, static_cast<int>(strength) / 2), false});
                strength += static_cast<float>(floor.ListObs.back().HP);
            } else if (has("multiplier") && roll < 5) {
                floor.ListObs.push_back({2, true});
                strength *= 2;
            } else if (roll < 6) {
                floor.ListObs.push_back({Pick(rng, 2, 4 + static_cast<int>(strength) / 4), false});
                strength += static_cast<float>(floor.ListObs.back().HP);
            } else {
                floor.ListEnemy.push_back({beatable(), kind()});
                strength += static_cast<float>(floor.ListEnemy.back().HP);
            }
            tower.floorsList.push_back(floor);
        }
        // Every tower holds an enemy, so each one has to be fought open.
        bool enemy = false;
        for (auto& f : tower.floorsList) enemy = enemy || !f.ListEnemy.empty();
        if (!enemy) {
            // No floor of this tower holds an enemy here, so once its obstacles are cleared the
            // chosen floor ends up with exactly one occupant.
            Floor& f = tower.floorsList[static_cast<size_t>(Pick(rng, 0, floors - 1))];
            f.ListObs.clear();
            f.sortType = Floor::OE;
            f.ListEnemy.push_back({beatable(), kind()});
            strength += static_cast<float>(f.ListEnemy.back().HP);
        }
        if (has("key") && Pick(rng, 0, 2) == 0 && floors >= 2) {
            // The key goes on the first floor and the gate on the last; two floors or more keep
            // them apart.
            tower.floorsList[0].key = true;
            tower.floorsList.back().locked = true;
        }
        level.towers.push_back(tower);
    }
    auto& last = level.towers.back().floorsList;
    if (shape.boss) {
        // At strength 40 and difficulty 4 the pick is 1 to 8, giving a boss of 32 to 39; at
        // difficulty 9 it is 1 to 4, giving 36 to 39.
        level.boss.HP =
            std::max(1, static_cast<int>(strength) -
                            Pick(rng, 1, std::max(1, static_cast<int>(strength) / (1 + shape.difficulty))));
        level.boss.bossPrefab = static_cast<LevelController::Boss::BossPrefab>(Pick(rng, 0, 12));
    } else if (has("chest")) {
        // Behind the last tower's enemies: a row of its own.
        TowerDefinition row;
        Floor bonus;
        (Pick(rng, 0, 1) ? bonus.levelBonusChest : bonus.levelBonusPrincess) = true;
        row.floorsList.push_back(bonus);
        // This push can move the towers in memory and invalidate `last`, so `last` must not be
        // used after it.
        level.towers.push_back(row);
    } else {
        Floor goal;
        (has("princess") || Pick(rng, 0, 1) ? goal.princess : goal.chest) = true;
        // The guard is worth nearly everything the hero can gather first.
        const int s = static_cast<int>(strength);
        goal.ListEnemy.push_back(
            {std::max(1, s - Pick(rng, 1, std::max(1, s * (11 - shape.difficulty) / 40))),
             Floor::EnemyInFl::King});
        last.push_back(goal);
    }
    return level;
}

std::optional<Generated> Nearest(
    uint64_t seed, const Shape& shape,
    const std::function<bool(const LevelDefinition&, const std::vector<RuleModel::Drop>&)>& accept) {
    // All attempts draw from this one engine, so a candidate depends on the seed, the shape and
    // how many attempts came before it.
    std::mt19937_64 rng(seed);
    std::optional<Generated> best;
    // Stops early only on an exact match; otherwise all 400 attempts run and the nearest level so
    // far is returned.
    for (int attempt = 0; attempt < 400 && !(best && best->difficulty == shape.difficulty); ++attempt) {
        LevelDefinition level = ShapedLevel(rng, shape);
        const RuleModel::Level model = RuleModel::Model(level);
        Solver::Solution s = Solver::Solve(model, {.maxDrops = 30, .maxStates = 200'000});
        // Finding a list is not enough: the solver's winning count must also equal its count of
        // values.
        if (!s.found || s.winning != s.values)
            continue;
        const int score = Solver::Measure(model, model.WeaponValue(0)).score;
        // Only a strictly nearer candidate goes on to the replays below, and a tie keeps the
        // earlier one. With 5 wanted and a 4 in hand, a 6 is skipped.
        if (best && std::abs(score - shape.difficulty) >= std::abs(best->difficulty - shape.difficulty))
            continue;
        if (LevelCheck::ModelSays(level, s.drops, LevelTools::CheckedScreens()) != "win")
            continue;
        if (accept && !accept(level, s.drops))
            continue;
        // The level is moved away here, so this has to stay its last use in the attempt.
        best = Generated{std::move(level), s.drops, score};
    }
    return best;
}

}  // namespace Generator
