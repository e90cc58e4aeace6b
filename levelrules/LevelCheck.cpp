/*
 * Decides whether a level can be published and writes the answer as JSON. Check parses the text,
 * stops at load failures and errors, then solves the level on the first checked screen and has
 * ModelSays replay each proposed list on all of them. Notes adds advice that does not block
 * publishing, including the drops Explore finds that lose while the hero's number is hidden.
 * Explore and HiddenNumberNotes share one SearchBound, which shrinks across all screens and weapon
 * values.
 */
#include "levelrules/LevelCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

#include "game/match/DropList.h"
#include "levelrules/GameGeometry.h"

namespace LevelCheck {

namespace {

// %g leaves out trailing zeros, so 17 prints as "17" and 2.5 as "2.5".
std::string Number(float x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(x));
    return buf;
}

std::string Describe(const RuleModel::Occupant& o) {
    const std::string label = o.kind->LabelText(o.value);
    if (o.kind->source == OccupantKind::EnemyList)
        return "an enemy of " + label;
    std::string name(o.kind->name);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "the " + name + " " + label;
}

// A drop that loses, and what it met: an occupant of a floor as built (its index on that floor),
// or the bonus weapon (index -1).
struct Loss {
    std::vector<RuleModel::Drop> before;
    RuleModel::Drop drop;
    // His number before the losing drop, not after it.
    float hero = 0;
    int floor = -1, occupant = -1;
    std::string met;
};

// Breadth first from the start over every drop a finger can make that does not lose, so each loss
// is found after the fewest drops it can follow. False when what is left of `bound` ran out first.
template <class Found>
bool Explore(const RuleModel::Level& level, int weaponValue, SearchBound& bound, Found found) {
    // Every drop played costs as much as the level has floors, and at least 1 so that a level
    // without floors still uses up the bound.
    const long long cost = static_cast<long long>(std::max<size_t>(1, level.floors.size()));
    // Nodes form a tree through parent indices, with the root at index 0 and parent -1. Each queue
    // entry carries the index of its node, so a position need not store its whole drop list.
    struct Node {
        int parent;
        RuleModel::Drop drop;
    };
    std::vector<Node> nodes{{-1, {}}};
    std::deque<std::pair<RuleModel::State, int>> open;
    open.emplace_back(RuleModel::Start(level, weaponValue), 0);
    std::unordered_set<std::string> seen{open.front().first.Key()};
    auto path = [&](int i) {
        std::vector<RuleModel::Drop> drops;
        // Walks from the node up to the root and inserts at the front, which turns the drops into
        // playing order. The root is left out because it holds no real drop.
        for (; nodes[static_cast<size_t>(i)].parent >= 0; i = nodes[static_cast<size_t>(i)].parent)
            drops.insert(drops.begin(), nodes[static_cast<size_t>(i)].drop);
        return drops;
    };
    while (!open.empty()) {
        auto [s, at] = std::move(open.front());
        open.pop_front();
        // Won positions can be in the queue and are not played further; lost ones are never
        // queued.
        if (s.status != RuleModel::Status::Playing)
            continue;
        for (const RuleModel::Drop d : RuleModel::Drops(s)) {
            if ((bound.work -= cost) < 0)
                return false;
            RuleModel::State next = s;
            const RuleModel::DropResult r = RuleModel::Play(level, next, d);
            if (!r.valid || r.reach != RuleModel::Reach::Yes)
                continue;
            if (next.status == RuleModel::Status::Lost) {
                // s is still the position before the drop, so the loss records the path, the
                // number and the occupants he faced at that moment.
                Loss loss{path(at), d, s.hero};
                const int f = next.heroFloor;
                if (f >= 0 && RuleModel::Remaining(level, s, f) > 0) {
                    loss.floor = f;
                    // The count already taken on the floor is also the index, in the floor as
                    // built, of the next occupant he meets.
                    loss.occupant = s.taken[static_cast<size_t>(f)];
                    loss.met = Describe(
                        level.floors[static_cast<size_t>(f)].occupants[static_cast<size_t>(loss.occupant)]);
                } else if (f >= 0 && s.weaponFloor == f) {
                    loss.floor = f;
                    loss.met = "the bonus weapon " +
                               OccupantKinds::Of(OccupantKind::Weapon).LabelText(s.weaponValue);
                }
                // The same occupant can be reported many times from different positions; the
                // caller drops the repeats.
                found(loss);
                continue;
            }
            // A position seen before was reached by as few drops or fewer, so it is not queued
            // again.
            if (!seen.insert(next.Key()).second)
                continue;
            // The negative count is left in place, and HiddenNumberNotes reads it to tell this
            // stop from running out of work.
            if (--bound.positions < 0)
                return false;
            nodes.push_back({at, d});
            open.emplace_back(std::move(next), static_cast<int>(nodes.size()) - 1);
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> HiddenNumberNotes(const LevelDefinition& definition, SearchBound bound) {
    const auto& screens = LevelTools::CheckedScreens();
    // Explore lowers bound by reference, so the original is kept for the message that names the
    // limit.
    const SearchBound given = bound;
    std::vector<std::string> notes;
    // One note per thing that kills him, the first found: the first screen's earliest drop.
    std::set<std::pair<int, int>> noted;
    for (size_t k = 0; k < screens.size(); ++k) {
        const auto [w, h] = screens[k];
        const RuleModel::Level level = RuleModel::Model(definition, {w, h}, true);
        // A level that does not hide the number gets no notes at all.
        if (!level.chestLevel())
            return notes;
        const std::string screen = std::to_string(w) + "x" + std::to_string(h);
        const long long values = level.WeaponValueCount();
        for (long long i = 0; i < values; ++i) {
            const int v = level.WeaponValue(i);
            const bool whole = Explore(level, v, bound, [&](const Loss& loss) {
                // The key is floor and occupant. The bonus weapon has occupant -1, and losses with
                // neither share the pair (-1, -1) and so a single note.
                if (!noted.emplace(loss.floor, loss.occupant).second)
                    return;
                // One drop before the loss makes the losing one "drop 2".
                std::string note = definition.name + ": the hero's number is hidden, yet drop " +
                                   std::to_string(loss.before.size() + 1);
                if (!loss.before.empty())
                    note += " (after " + DropList::Format(loss.before) + ")";
                note += " on " + DropList::Format(loss.drop) + " loses";
                // The first screen is not named; a note with no size refers to it.
                if (k > 0)
                    note += " at " + screen;
                if (values > 1)
                    note += " with the bonus weapon at " + std::to_string(v);
                if (!loss.met.empty())
                    note += ": at " + Number(loss.hero) + " he meets " + loss.met;
                notes.push_back(note);
            });
            if (!whole) {
                notes.push_back(
                    definition.name +
                    ": the hero's number is hidden, and the search for drops that lose stopped at " +
                    (bound.positions < 0 ? std::to_string(given.positions) + " positions"
                                         : "its bound of work") +
                    " on " + screen + (values > 1 ? " with the bonus weapon at " + std::to_string(v) : "") +
                    "; more may remain");
                return notes;
            }
        }
    }
    return notes;
}

// Validate's notes come even for a level with errors; only the hidden-number search needs a level
// without them.
std::vector<std::string> Notes(const LevelDefinition& definition) {
    std::vector<std::string> notes = LevelTools::Validate(definition);
    if (LevelTools::Errors(definition).empty())
        for (auto& n : HiddenNumberNotes(definition)) notes.push_back(std::move(n));
    return notes;
}

// Stops at the first screen that does not give a win. Only the first bonus weapon value is played,
// and drops left over once the level is decided are ignored. An empty list of screens gives "win".
std::string ModelSays(const LevelDefinition& definition, const std::vector<RuleModel::Drop>& drops,
                      const std::vector<LevelTools::ScreenSize>& screens) {
    for (auto [w, h] : screens) {
        const RuleModel::Level level = RuleModel::Model(definition, {w, h}, true);
        RuleModel::State s = RuleModel::Start(level, level.WeaponValue(0));
        std::string result;
        for (auto& d : drops) {
            if (s.status != RuleModel::Status::Playing)
                break;
            const RuleModel::DropResult r = RuleModel::Play(level, s, d);
            // Reach is tested before validity, so a drop that fails both is reported as
            // unreachable.
            if (r.reach != RuleModel::Reach::Yes)
                result = "unreachable " + DropList::Format(d);
            else if (!r.valid)
                result = "refused";
            if (!result.empty())
                break;
        }
        // With no drop turned down, the final status is the answer, so a list that ends with the
        // level still in play does not count as a win.
        if (result.empty())
            result = RuleModel::StatusName(s.status);
        if (result != "win")
            return result + " at " + std::to_string(w) + "x" + std::to_string(h);
    }
    return "win";
}

std::string Check(const std::string& text, const std::string& name, const Solver::Bounds& given) {
    nlohmann::json out;
    LevelDefinition definition;
    // Only a LevelFileError becomes an answer; any other exception passes to the caller.
    try {
        definition = LevelFile::Parse(text, name);
    } catch (const LevelFileError& e) {
        out["loaded"] = false;
        out["field"] = e.field();
        out["reason"] = e.what();
        out["publishable"] = false;
        return out.dump();
    }
    out["loaded"] = true;
    const auto errors = LevelTools::Errors(definition);
    out["errors"] = errors;
    out["notes"] = Notes(definition);

    if (!errors.empty()) {
        // A level with an error never ships; its model may name nothing to solve.
        out["reason"] = errors.front();
        out["publishable"] = false;
        return out.dump();
    }
    // The search plays on the first screen; a list counts once the model wins it on the others too.
    const auto& screens = LevelTools::CheckedScreens();
    const RuleModel::Level level =
        RuleModel::Model(definition, {screens.front().first, screens.front().second}, true);
    Solver::Bounds bounds = given;
    // Replaces any accept the caller put in `given`. It captures locals by reference, so these
    // bounds must not outlive this call.
    bounds.accept = [&](const std::vector<RuleModel::Drop>& drops) {
        return ModelSays(definition, drops, screens) == "win";
    };
    const Solver::Solution s = Solver::Solve(level, bounds);
    // Reported as proven only when the solver also left outOfBounds empty.
    nlohmann::json solution = {{"winnable", s.found}, {"proven", s.proven && s.outOfBounds.empty()}};
    if (s.found) {
        solution["drops"] = DropList::Format(s.drops);
        solution["count"] = s.drops.size();
    } else {
        solution["why"] = s.outOfBounds.empty() ? s.why : s.outOfBounds;
    }
    out["solution"] = solution;
    // Measured even when no winning list was found, and with the first bonus weapon value only.
    const Solver::Difficulty d = Solver::Measure(level, level.WeaponValue(0));
    out["difficulty"] = {
        {"score", d.score}, {"shortest", d.shortest}, {"longest", d.longest}, {"traps", d.traps}};

    // Stays empty when a list was found, and that alone makes the level publishable at this point:
    // notes do not hold it back. Without a list, the text separates a search cut short from one
    // that ran to its end.
    std::string reason;
    if (!s.found && (!s.proven || !s.outOfBounds.empty()))
        reason = "no winning drop list within the search's bounds";
    else if (!s.found)
        reason = "no winning drop list on the checked screens: " + s.why;
    out["publishable"] = reason.empty();
    if (!reason.empty())
        out["reason"] = reason;
    return out.dump();
}

}  // namespace LevelCheck
