/*
 * Draws random drop lists, replays each one through both the rule model and the simulator, and
 * records where the two part. Run drives it: it takes given levels and then levels from
 * RandomLevel, gets lists from RandomDrops, and hands batches to workers that call Compare and
 * send back text. One random generator is passed by reference through the drawing code, so adding,
 * removing or reordering a draw changes everything drawn after it for a given seed. ShapedLevel
 * stands apart from that loop and builds levels to a requested shape, tracking the hero's number
 * so that the margins can be set.
 */
#include "app/towerhero-levels/CrossCheck.h"
#include "app/towerhero-levels/GameGeometry.h"
#include "app/towerhero-levels/LevelTools.h"
#include "app/towerhero-levels/Workers.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/towerhero-sim/Simulator.h"
#include "platform/FileUtil.h"

namespace CrossCheck {

using RuleModel::Drop;

namespace {

// Both ends are inclusive and lo must not exceed hi, which is why callers wrap computed upper
// bounds in std::max(1, ...). The standard leaves the distribution's algorithm to the library, so
// a seed repeats a run only with the same standard library.
int Pick(std::mt19937_64& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}
// The draw covers 0 to 99, so 20 percent means the twenty values 0 to 19; 0 can't succeed and 100
// can't fail.
bool Chance(std::mt19937_64& rng, int percent) {
    return Pick(rng, 0, 99) < percent;
}

// Stream formatting gives "12.5" where std::to_string would give "12.500000". It keeps six
// significant digits, so large numbers that differ slightly can print alike.
std::string Number(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// The length of `after` is the number of drops the model accepted. A refused or invalid drop adds
// no entry, so its index equals that length, and Compare relies on this to explain why the model's
// list stopped there.
struct ModelRun {
    std::vector<float> after;  // hero after each drop played
    RuleModel::Status status = RuleModel::Status::Playing;
    int invalidAt = -1;  // a drop the model found naming nothing
    int refusedAt = -1;  // a drop the model's view did not let a finger make
    std::string why;     // and why, in the simulator's words
};

// Plays until the list runs out, the level ends or a drop fails. The drop that ends the level
// still gets its entry in `after`, because the status is tested only before the next drop.
ModelRun PlayModel(const RuleModel::Level& level, const std::vector<Drop>& drops, int weaponValue) {
    ModelRun run;
    RuleModel::State s = RuleModel::Start(level, weaponValue);
    for (size_t i = 0; i < drops.size() && s.status == RuleModel::Status::Playing; ++i) {
        const RuleModel::DropResult r = RuleModel::Play(level, s, drops[i]);
        // Reach is tested before validity, so a drop that fails both ways is reported as refused,
        // with its reason.
        if (r.reach != RuleModel::Reach::Yes) {
            run.refusedAt = static_cast<int>(i);
            run.why = RuleModel::Why(r.reach, drops[i]);
            break;
        }
        if (!r.valid) {
            run.invalidAt = static_cast<int>(i);
            break;
        }
        run.after.push_back(s.hero);
    }
    run.status = s.status;
    return run;
}

std::string ScreenName(RuleModel::Screen screen) {
    return std::to_string(screen.width) + "x" + std::to_string(screen.height);
}

}  // namespace

// firstDiff is 0-based and printed 1-based: 2 reads as "drop 3". When only the endings differ, the
// number printed is one past the last drop both sides played.
std::string Verdict::Describe() const {
    std::string out = level + ": drops " + drops + " (seed " + std::to_string(seed) + ", " + screen + ")";
    if (agree)
        return out + ": agree";
    return out + ": first differs at drop " + std::to_string(firstDiff + 1) + ": " + detail;
}

// Runs the simulator once and the model once for each possible bonus weapon value. The first value
// that matches all the way returns agreement at once; otherwise the verdict describes the value
// that matched for the most drops.
Verdict Compare(const std::string& levelFile, const LevelDefinition& definition,
                const std::vector<Drop>& drops, uint64_t seed, RuleModel::Screen screen) {
    Verdict v;
    v.level = levelFile;
    v.drops = RuleModel::Format(drops);
    v.seed = seed;
    v.screen = ScreenName(screen);

    SimOptions sim;
    sim.levelFile = levelFile;
    sim.seed = seed;
    sim.screenWidth = screen.width;
    sim.screenHeight = screen.height;
    // The time limit grows with the list: 14 drops give 20 + 5 * 14 = 90.
    sim.maxSeconds = 20.0 + 5.0 * static_cast<double>(drops.size());
    for (auto& d : drops) sim.drops.push_back({d.tower, d.floor});
    SimResult real;
    std::string simError;
    // A SimInputError becomes part of the verdict; any other exception leaves this function. After
    // a refusal `real` holds nothing but its defaults, so the code below checks simError before
    // relying on it.
    try {
        real = Simulate(sim);
    } catch (const SimInputError& e) {
        simError = e.what();
    }
    // An unreachable drop is an ordinary result and not an exception, so the drops played before
    // it are still compared one by one.
    const bool simRefused = simError.empty() && real.result == "unreachable";

    const RuleModel::Level level = RuleModel::Model(definition, screen, true);
    int bestAgreed = -1;
    for (int value : level.WeaponValues()) {
        ModelRun model = PlayModel(level, drops, value);
        // Walk both to the first drop where they part.
        int i = 0;
        std::string detail;
        const int simDrops = simError.empty() ? static_cast<int>(real.drops.size()) : -1;
        for (;; ++i) {
            const bool modelHas = i < static_cast<int>(model.after.size());
            const bool simHas = i < simDrops;
            if (!modelHas && !simHas)
                break;
            // One side has a result for this drop and the other has none. The tests run from the
            // most specific cause to the most general, and the last branch is left with the case
            // where one side stopped for none of the causes named above it.
            if (modelHas != simHas) {
                if (!simError.empty())
                    detail = "the simulator refused the list (" + simError + ")";
                else if (model.refusedAt == i)
                    detail = "the model's view refuses it (" + model.why + "); the simulator played it";
                else if (simRefused)
                    detail = "the simulator finds it unreachable (" + real.why + "); the model played it";
                else if (model.invalidAt == i)
                    detail = "the model finds no such floor; the simulator played it";
                else if (modelHas && real.result == "timeout")
                    detail =
                        "the simulator stopped before this drop: the hero never came free or the view "
                        "never came to rest";
                else
                    detail = std::string(modelHas ? "the simulator" : "the model") +
                             " had already ended the level (model " + RuleModel::StatusName(model.status) +
                             ", simulator " + real.result + ")";
                break;
            }
            // The comparison is exact, with no tolerance, so the model has to reproduce the
            // simulator's float arithmetic and not just come close to it.
            if (model.after[static_cast<size_t>(i)] != real.drops[static_cast<size_t>(i)].strengthAfter) {
                detail = "hero " + Number(model.after[static_cast<size_t>(i)]) + " in the model, " +
                         Number(real.drops[static_cast<size_t>(i)].strengthAfter) + " in the simulator";
                break;
            }
        }
        // Reached with an empty detail when both sides played equally many drops with equal
        // numbers. What remains is how they stopped: two refusals must give the same reason, a
        // refusal on one side only is a difference, and otherwise the final status names must
        // match.
        if (detail.empty() && simError.empty()) {
            const bool modelRefused = model.refusedAt >= 0;
            if (modelRefused && simRefused) {
                if (model.why != real.why)
                    detail = "both refuse it, the model because " + model.why + ", the simulator because " +
                             real.why;
            } else if (modelRefused) {
                detail =
                    "the model's view refuses it (" + model.why + "); the simulator ends with " + real.result;
            } else if (simRefused) {
                detail = "the simulator finds it unreachable (" + real.why + "); the model ends with " +
                         RuleModel::StatusName(model.status);
            } else if (RuleModel::StatusName(model.status) != real.result) {
                detail = std::string("the model ends with ") + RuleModel::StatusName(model.status) +
                         ", the simulator with " + real.result;
            }
        }
        // Covers a list the simulator rejected when the model accepted no drop either: the walk
        // ends at once without a detail, and this keeps it from counting as agreement.
        if (detail.empty() && !simError.empty())
            detail = "the simulator refused the list (" + simError + ")";
        if (detail.empty()) {
            v.agree = true;  // this value of the bonus weapon explains every drop
            v.firstDiff = -1;
            v.detail.clear();
            return v;
        }
        // Strictly greater, so the earliest value wins a tie. If values 3, 4 and 5 part from the
        // simulator at i = 2, 5 and 5, the verdict is the one for 4. Starting from -1 lets a
        // difference at the very first drop be recorded.
        if (i > bestAgreed) {
            bestAgreed = i;
            v.agree = false;
            v.firstDiff = i;
            v.detail = detail + (level.bonusWeapon() ? " (bonus weapon " + std::to_string(value) + ")" : "");
        }
    }
    return v;
}

// Plays the list on the model while drawing it, so each drop is chosen from the state the earlier
// ones left. The length drawn is an upper limit: the list stops early when the level ends, a
// hidden drop is chosen or nothing is left to pick. WeaponValues must not be empty, since its
// first value is used.
std::vector<Drop> RandomDrops(const RuleModel::Level& level, std::mt19937_64& rng, int maxDrops) {
    std::vector<Drop> drops;
    RuleModel::State s = RuleModel::Start(level, level.WeaponValues().front());
    const int length = Pick(rng, 1, maxDrops);
    while (static_cast<int>(drops.size()) < length && s.status == RuleModel::Status::Playing) {
        std::vector<Drop> open, busy, hidden;
        for (auto& d : RuleModel::Drops(s)) {
            // Each candidate is tried on a copy, so that sorting the drops into groups leaves the
            // real state alone. A drop is busy if it led to a fight or changed what is opened or
            // the level's status.
            RuleModel::State next = s;
            auto r = RuleModel::Play(level, next, d);
            if (r.reach != RuleModel::Reach::Yes) {
                hidden.push_back(d);
                continue;
            }
            open.push_back(d);
            if (r.fought || next.opened != s.opened || next.status != s.status)
                busy.push_back(d);
        }
        // `from` must not be empty, or Pick would get the range 0 to -1. The branches below test
        // for that before each call.
        auto any = [&](const std::vector<Drop>& from) {
            return from[static_cast<size_t>(Pick(rng, 0, static_cast<int>(from.size()) - 1))];
        };
        Drop d;
        // With every group filled, 6 rolls in 100 go to a hidden drop, 64 to a busy one, 15 home
        // and 15 to any open one. An empty group passes its rolls down the chain: with nothing
        // busy, a roll of 40 goes home if home is open.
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
        // The drop is stored before it is played, so a hidden one stays in the list as its last
        // entry.
        drops.push_back(d);
        if (RuleModel::Play(level, s, d).reach != RuleModel::Reach::Yes)
            break;
    }
    return drops;
}

// Draws a level with no promise that it can be won; a cross-check needs only that both sides treat
// it alike. `strength` is a rough guess of the hero's number that keeps the drawn values in a
// useful range.
LevelDefinition RandomLevel(std::mt19937_64& rng, bool stacked) {
    using Floor = Tower::Floor;
    LevelDefinition level;
    level.name = "Random";
    // Without `stacked` the test stops before Chance and uses no random number, so the same seed
    // gives unrelated levels for the two settings.
    level.canDestroy = !stacked || !Chance(rng, 20);
    level.playerHP = Pick(rng, 3, 20);
    level.adsWeaponValue = 10;
    const int enemyTowers = level.canDestroy ? Pick(rng, 1, 4) : Pick(rng, 2, 5);
    const int kind = Pick(rng, 0, 3);  // goal, boss, chests, plain
    if (level.canDestroy && Chance(rng, 30)) {
        level.weaponValueMin = Pick(rng, 1, 6);
        level.weaponValueMax = level.weaponValueMin + Pick(rng, 1, 4);
    }
    // The hero's tower goes in first with a single empty floor. RandomDrops counts on this order
    // when it uses tower 0, floor 0 as home.
    TowerDefinition home;
    home.player = true;
    home.floorsList.resize(1);
    level.towers.push_back(home);
    int strength = level.playerHP;
    // Reads `strength` by reference, so later enemies follow its growth. At 10, a weak enemy gets
    // 1 to 9 and any other gets 5 to 14, which may be more than the hero can beat.
    auto enemy = [&](bool weak) {
        int hp = weak ? Pick(rng, 1, std::max(1, strength - 1))
                      : Pick(rng, std::max(1, strength / 2), strength + 4);
        return Floor::EnemyInFl{hp, static_cast<Floor::EnemyInFl::EnemiesPrefab>(Pick(rng, 0, 13))};
    };
    // Half the obstacles add 1 to 8, a fifth multiply by 2 or 3 (the flag set to true), and the
    // rest subtract up to half the estimate: at 11, between 1 and 5.
    auto obstacle = [&]() -> Floor::ObsInFL {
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
                // EOE always gets two enemies and OEO two obstacles, to fill both outer places;
                // the other counts are drawn as 1 or 2.
                int enemies = floor.sortType == Floor::EOE ? 2 : Pick(rng, 1, 2);
                int obstacles = floor.sortType == Floor::OEO ? 2 : Pick(rng, 1, 2);
                for (int i = 0; i < enemies; ++i) floor.ListEnemy.push_back(enemy(Chance(rng, 70)));
                for (int i = 0; i < obstacles; ++i) floor.ListObs.push_back(obstacle());
            }
            // Each enemy's HP is counted on a coin flip, as though the hero beat about half of
            // them. Obstacles are left out of the estimate.
            for (auto& e : floor.ListEnemy) strength += Chance(rng, 50) ? e.HP : 0;
            tower.floorsList.push_back(floor);
        }
        if (Chance(rng, 20)) {
            // A key and a gate, most often on the same tower.
            int keyAt = Pick(rng, 0, floors - 1);
            tower.floorsList[static_cast<size_t>(keyAt)].key = true;
            if (Chance(rng, 85))
                tower.floorsList[static_cast<size_t>(Pick(rng, 0, floors - 1))].locked = true;
        }
        level.towers.push_back(tower);
    }
    // This reference stays valid because no tower is added after it; growing level.towers could
    // move the towers and leave it dangling.
    auto& last = level.towers.back().floorsList;
    if (kind == 0) {
        Floor goal;
        (Chance(rng, 50) ? goal.princess : goal.chest) = true;
        if (Chance(rng, 60))
            goal.ListEnemy.push_back(enemy(Chance(rng, 70)));
        // A locked goal always comes with a key on the first floor of its own tower. The goal is
        // appended afterwards, so that first floor is never the goal itself.
        if (Chance(rng, 15))
            goal.locked = true, level.towers.back().floorsList.front().key = true;
        last.push_back(goal);
    } else if (kind == 1) {
        // The range runs from half the estimate to twice it: at 12, a boss of 6 to 24, so both
        // wins and losses turn up.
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

// Assumes the hero clears the floors in the order they are built and adds each gain to `strength`
// as it goes. Every enemy is sized against the total at that moment, so moving a floor after it is
// drawn would break its margin. The bonus weapon is not counted.
LevelDefinition ShapedLevel(std::mt19937_64& rng, const Shape& shape) {
    using Floor = Tower::Floor;
    auto has = [&](const char* m) { return shape.mechanics.count(m) > 0; };
    LevelDefinition level;
    level.name = "Generated";
    level.canDestroy = !shape.stacked;
    level.playerHP = Pick(rng, 5, 12);
    level.adsWeaponValue = 10 + 5 * shape.difficulty;
    const int towers = shape.towers > 0 ? shape.towers : shape.stacked ? Pick(rng, 2, 4) : Pick(rng, 1, 3);
    // A weapon requested for a stacked level is ignored.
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
        const int room = std::max(1, static_cast<int>(strength) - 1);
        const int margin = std::max(1, room * (11 - shape.difficulty) / 12);
        return std::max(1, static_cast<int>(strength) - Pick(rng, 1, margin));
    };
    auto kind = [&] { return static_cast<Floor::EnemyInFl::EnemiesPrefab>(Pick(rng, 0, 13)); };
    std::vector<std::string> sorts;
    for (const char* m : {"eoe", "oeo", "eo"})
        if (has(m))
            sorts.push_back(m);
    for (int t = 0; t < towers; ++t) {
        TowerDefinition tower;
        // Integer division raises the limit in steps: up to 3 floors for difficulty 1 to 3, 4 for
        // 4 to 7, and 5 from 8 on.
        const int floors = shape.stacked ? Pick(rng, 2, 3) : Pick(rng, 2, 3 + shape.difficulty / 4);
        for (int f = 0; f < floors; ++f) {
            Floor floor;
            // One roll serves the whole chain, so a mechanic that wasn't asked for leaves its
            // share to a later branch. With none requested, rolls 0 to 5 give a plain bonus and 6
            // to 9 an enemy; with all of them available, the plain bonus keeps only roll 5.
            const int roll = Pick(rng, 0, 9);
            if (!sorts.empty() && roll < 3) {
                const std::string s =
                    sorts[static_cast<size_t>(Pick(rng, 0, static_cast<int>(sorts.size()) - 1))];
                floor.sortType = s == "eoe" ? Floor::EOE : s == "oeo" ? Floor::OEO : Floor::EO;
                const int enemies = s == "eoe" ? 2 : 1, obstacles = s == "oeo" ? 2 : 1;
                // Enemies are sized before the floor's obstacles are counted, so each can be
                // beaten without their help. The second of a pair is measured after the first
                // one's HP has been added and may be the larger.
                for (int i = 0; i < enemies; ++i) {
                    floor.ListEnemy.push_back({beatable(), kind()});
                    strength += static_cast<float>(floor.ListEnemy.back().HP);
                }
                for (int i = 0; i < obstacles; ++i) {
                    floor.ListObs.push_back({Pick(rng, 2, 4 + shape.difficulty), false});
                    strength += static_cast<float>(floor.ListObs.back().HP);
                }
            } else if (has("trap") && roll < 4 && strength > 6) {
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
            Floor& f = tower.floorsList[static_cast<size_t>(Pick(rng, 0, floors - 1))];
            f.ListObs.clear();
            f.sortType = Floor::OE;
            f.ListEnemy.push_back({beatable(), kind()});
            strength += static_cast<float>(f.ListEnemy.back().HP);
        }
        // The key is on the first floor and the gate on the last, so with two or more floors they
        // never share one. In the final tower a goal may still be appended beyond the gate.
        if (has("key") && Pick(rng, 0, 2) == 0 && floors >= 2) {
            tower.floorsList[0].key = true;
            tower.floorsList.back().locked = true;
        }
        level.towers.push_back(tower);
    }
    auto& last = level.towers.back().floorsList;
    // A boss takes precedence over a chest, and a chest over a princess, so only one of these
    // endings is built even if several were requested.
    if (shape.boss) {
        // Higher difficulty narrows the gap: at strength 40 and difficulty 4 it is 1 to 40 / 5 =
        // 8, giving a boss of 32 to 39.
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

namespace {

// A verdict through a worker's pipe: its fields one to a line (drop lists and details hold none).
std::string Encode(const Verdict& v) {
    // Sends only what Compare worked out. Level, drops, seed and screen are already known to the
    // receiver, which fills them in from the job. Decode reads the fields in this same order, so
    // the two must change together.
    return std::string(v.agree ? "1" : "0") + "\n" + std::to_string(v.firstDiff) + "\n" + v.detail;
}

// An encoded verdict starts with 0 or 1, so the "error: " prefix can't be mistaken for one. Its
// seven characters are cut off, and the failure then counts as a disagreement instead of being
// lost.
void Decode(const std::string& text, Verdict& v) {
    if (text.rfind("error: ", 0) == 0) {
        v.agree = false;
        v.detail = "the check itself failed: " + text.substr(7);
        return;
    }
    std::istringstream in(text);
    std::string agree, first;
    std::getline(in, agree);
    std::getline(in, first);
    std::getline(in, v.detail);
    v.agree = agree == "1";
    v.firstDiff = std::stoi(first);
}

// Holds its own copies, since jobs wait in the batch after the level they were drawn from has gone
// out of scope.
struct Job {
    std::string file;
    LevelDefinition definition;
    std::vector<Drop> drops;
    uint64_t seed;
    RuleModel::Screen screen;
};

}  // namespace

Summary Run(const std::vector<std::string>& shipped, int randomLevels, int lists, uint64_t seed,
            const std::string& scratch, bool stacked, const std::function<void(const Summary&)>& progress,
            int jobs) {
    // Levels and lists are drawn here, in one sequence, so a seed names the same run however many
    // workers play it; the simulator runs go to the workers a batch of levels at a time.
    Summary summary;
    std::mt19937_64 rng(seed);
    const auto& screens = LevelTools::CheckedScreens();
    int drawn = 0;
    std::vector<Job> batch;
    // The worker's function only returns text; the summary is updated here, in batch order, so
    // disagreements are listed in the order drawn whichever worker finishes first.
    auto flush = [&] {
        auto answers = ModelTools::InParallel(static_cast<int>(batch.size()), jobs, [&](int i) {
            const Job& j = batch[static_cast<size_t>(i)];
            return Encode(Compare(j.file, j.definition, j.drops, j.seed, j.screen));
        });
        for (size_t i = 0; i < batch.size(); ++i) {
            ++summary.lists;
            Verdict v;
            v.level = batch[i].file;
            v.drops = RuleModel::Format(batch[i].drops);
            v.seed = batch[i].seed;
            v.screen = std::to_string(batch[i].screen.width) + "x" + std::to_string(batch[i].screen.height);
            Decode(answers[i], v);
            if (!v.agree)
                summary.disagreements.push_back(v);
        }
        // Each level adds exactly `lists` jobs and flushes happen only between levels, so the
        // division is exact: 200 jobs at 4 lists are 50 levels. The lower bound of 1 avoids
        // dividing by zero.
        summary.levels += static_cast<int>(batch.size()) / std::max(1, lists);
        batch.clear();
        if (progress)
            progress(summary);
    };
    // Each list on one of the checked screens in turn.
    auto check = [&](const std::string& file, const LevelDefinition& definition) {
        // `drawn` runs on across levels, so it both rotates the screens and gives each list its
        // own simulator seed: with seed 7, the third list gets 9.
        for (int i = 0; i < lists; ++i, ++drawn) {
            const auto [w, h] = screens[static_cast<size_t>(drawn) % screens.size()];
            const RuleModel::Screen screen{w, h};
            // The model is rebuilt for each list because which drops are in view depends on the
            // screen.
            const RuleModel::Level level = RuleModel::Model(definition, screen, true);
            batch.push_back(
                {file, definition, RandomDrops(level, rng, 14), seed + static_cast<uint64_t>(drawn), screen});
        }
        if (static_cast<int>(batch.size()) >= 50 * std::max(1, lists))
            flush();
    };
    for (auto& file : shipped) check(file, LevelFile::Load(file));
    std::filesystem::create_directories(scratch);
    for (int i = 0; i < randomLevels; ++i) {
        LevelDefinition definition = RandomLevel(rng, stacked);
        definition.name = "Random " + std::to_string(i);
        std::string file = FileUtil::Join(scratch, "Random " + std::to_string(i) + ".json");
        FileUtil::WriteAtomic(file, LevelFile::Write(definition));
        // The level is read back from disk so that the model works from the same saved file the
        // simulator is given. Each level has its own file name, because the file is needed until
        // its batch is flushed.
        check(file, LevelFile::Load(file));
    }
    // Plays the levels left over from the last, partly filled batch.
    if (!batch.empty())
        flush();
    return summary;
}

}  // namespace CrossCheck
