#include "levelrules/Solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace Solver {

using RuleModel::Drop;
using RuleModel::State;
using RuleModel::Status;

namespace {

struct Node {
    std::vector<State> states;  // one per value the bonus weapon may take
    int parent = -1;
    Drop drop;
    int depth = 0;
};

std::string JointKey(const std::vector<State>& states, bool withHero = true) {
    std::string k;
    for (auto& s : states) k += s.Key(withHero) + '#';
    return k;
}

// Positions that differ only in the hero's number: every rule is monotone in it (a higher number
// beats what a lower one beats and ends at least as high), so a position already reached, no
// later in a breadth-first search, with numbers at least as high everywhere makes a new one
// redundant.
class Frontier {
public:
    Frontier() { best_.reserve(1 << 16); }

    // False when the position is not new: the same, or one at least as strong, was seen.
    bool Insert(const std::vector<State>& states) {
        const size_t n = states.size();
        // The hero's numbers of every position seen here, one after the other.
        std::vector<float>& seen = best_[JointKey(states, false)];
        auto covers = [&](const float* a, const float* b) {
            for (size_t i = 0; i < n; ++i)
                if (a[i] < b[i])
                    return false;
            return true;
        };
        float heroes[64];
        const size_t k = std::min(n, sizeof heroes / sizeof heroes[0]);
        for (size_t i = 0; i < k; ++i) heroes[i] = states[i].hero;
        if (k < n)  // more values than kept here: no comparing, a position is new unless the same
            return seen.empty() ? (seen.push_back(0), true) : false;
        for (size_t at = 0; at < seen.size(); at += n)
            if (covers(&seen[at], heroes))
                return false;
        // Drop what the new one covers, then keep it.
        size_t kept = 0;
        for (size_t at = 0; at < seen.size(); at += n)
            if (!covers(heroes, &seen[at])) {
                std::copy(seen.begin() + static_cast<long>(at), seen.begin() + static_cast<long>(at + n),
                          seen.begin() + static_cast<long>(kept));
                kept += n;
            }
        seen.resize(kept);
        seen.insert(seen.end(), heroes, heroes + n);
        return true;
    }

private:
    std::unordered_map<std::string, std::vector<float>> best_;
};

// What a state holds, roughly in bytes: it and its lists.
long long Bytes(const State& s) {
    long long n =
        static_cast<long long>(sizeof s) +
        static_cast<long long>(s.taken.size() + s.chestsOpen.size() + s.gateGone.size() + s.at.size() +
                               s.sinking.size() + s.camOff.size() + s.chestsSeen.size());
    for (const auto& t : s.towers) n += static_cast<long long>(sizeof t + t.size() * sizeof(int));
    return n;
}

std::vector<Drop> Path(const std::vector<Node>& nodes, int i) {
    std::vector<Drop> drops;
    for (; nodes[static_cast<size_t>(i)].parent >= 0; i = nodes[static_cast<size_t>(i)].parent)
        drops.push_back(nodes[static_cast<size_t>(i)].drop);
    std::reverse(drops.begin(), drops.end());
    return drops;
}

// Breadth first over drop lists, so the first win found is a shortest one. A list counts only if
// it wins with every value in `values`.
Solution Search(const RuleModel::Level& level, const std::vector<int>& values, const Bounds& bounds) {
    Solution out;
    out.values = static_cast<int>(values.size());
    std::vector<Node> nodes;
    Node root;
    for (int v : values) root.states.push_back(RuleModel::Start(level, v));
    Frontier seen;
    seen.Insert(root.states);
    nodes.push_back(std::move(root));
    int deepestAlive = 0;
    float strongest = level.hero;
    std::vector<State> trial;
    nodes.reserve(1 << 16);
    for (size_t head = 0; head < nodes.size(); ++head) {
        const int depth = nodes[head].depth;  // the list grows below, so no reference into it
        bool won = true;
        for (auto& s : nodes[head].states) won = won && s.status == Status::Won;
        if (won) {
            std::vector<Drop> drops = Path(nodes, static_cast<int>(head));
            if (!bounds.accept || bounds.accept(drops)) {
                out.found = true;
                out.drops = std::move(drops);
                out.winning = out.values;
                out.states = static_cast<long long>(nodes.size());
                return out;
            }
            if (++out.rejected >= bounds.maxCandidates) {
                out.proven = false;
                break;
            }
            continue;
        }
        if (depth >= bounds.maxDrops || static_cast<long long>(nodes.size()) >= bounds.maxStates) {
            out.proven = false;
            continue;
        }
        // Past these nothing more is looked at: every branch left open is unexplored.
        if (out.bytes >= bounds.maxBytes || out.work >= bounds.maxWork) {
            out.proven = false;
            out.outOfBounds = out.bytes >= bounds.maxBytes
                                  ? "the positions kept reached " + std::to_string(out.bytes >> 20) + " MB"
                                  : "the drops played reached the work bound";
            break;
        }
        for (const Drop& d : RuleModel::Drops(nodes[head].states.front())) {
            // Most branches are lost or seen before: they are tried on a scratch copy whose
            // storage is reused, and only new positions get a node of their own.
            trial = nodes[head].states;
            out.work += static_cast<long long>(trial.size() * std::max<size_t>(1, level.floors.size()));
            bool lost = false, valid = true;
            for (auto& s : trial) {
                valid = valid && RuleModel::Play(level, s, d).valid;
                lost = lost || s.status == Status::Lost;
            }
            if (!valid || lost)
                continue;
            if (!seen.Insert(trial))
                continue;
            Node next;
            next.parent = static_cast<int>(head);
            next.drop = d;
            next.depth = depth + 1;
            next.states = trial;
            deepestAlive = std::max(deepestAlive, next.depth);
            for (auto& st : next.states) strongest = std::max(strongest, st.hero);
            // The node, its states and the frontier's key for them (about one more state).
            out.bytes += static_cast<long long>(sizeof next) +
                         2 * Bytes(next.states.front()) * static_cast<long long>(next.states.size());
            nodes.push_back(std::move(next));
        }
    }
    out.states = static_cast<long long>(nodes.size());
    char hero[32];
    std::snprintf(hero, sizeof hero, "%g", static_cast<double>(strongest));
    out.why = "every branch is lost or leads nowhere new by drop " + std::to_string(deepestAlive + 1) +
              "; the hero gets no higher than " + hero + " (" + std::to_string(out.states) +
              " positions tried)";
    if (!out.outOfBounds.empty())
        out.why = "no answer within the bound: " + out.outOfBounds + " at drop " +
                  std::to_string(deepestAlive + 1) + " (" + std::to_string(out.states) + " positions kept)";
    if (out.rejected > 0)
        out.why = std::to_string(out.rejected) + " winning lists were turned down (" +
                  (out.proven ? "no other wins" : "the search stopped there") + "); " + out.why;
    return out;
}

}  // namespace

Solution Solve(const RuleModel::Level& level, const Bounds& bounds) {
    // Every value the bonus weapon can take is played side by side from the first drop: bounds that
    // span more values than the memory bound holds end the search before it starts.
    const long long count = level.WeaponValueCount();
    const long long weight = 2 * Bytes(RuleModel::Start(level, level.WeaponValue(0)));
    if (count > bounds.maxBytes / std::max(1LL, weight)) {
        Solution out;
        out.proven = false;
        out.values = static_cast<int>(std::min<long long>(count, std::numeric_limits<int>::max()));
        out.outOfBounds = "the bonus weapon's " + std::to_string(count) + " values outweigh the memory bound";
        out.why = "no answer within the bound: " + out.outOfBounds;
        return out;
    }
    const std::vector<int> values = level.WeaponValues();
    Solution worst = Search(level, values, bounds);
    // A search stopped at its bounds says nothing; one per value would only take as long again.
    if (worst.found || values.size() == 1 || !worst.outOfBounds.empty())
        return worst;
    // No list wins whatever the weapon is worth: the list that wins with the most values.
    Solution best = worst;
    for (int v : values) {
        Solution one = Search(level, {v}, bounds);
        if (!one.found)
            continue;
        int wins = 0;
        for (int w : values) {
            State s = RuleModel::Start(level, w);
            for (auto& d : one.drops)
                if (s.status == Status::Playing)
                    RuleModel::Play(level, s, d);
            wins += s.status == Status::Won;
        }
        if (wins > best.winning) {
            best = one;
            best.values = static_cast<int>(values.size());
            best.winning = wins;
        }
    }
    return best;
}

namespace {

struct Tally {
    double wins = 0, total = 0;
    int shortest = 1 << 20, longest = -1;
    bool canWin() const { return wins > 0; }
};

class Meetings {
public:
    Meetings(const RuleModel::Level& level) : l(level) {}

    // The drops that take him to floor f for a meeting: off first if he stands on it.
    bool Meet(State& s, int f) const {
        const State before = s;
        if (s.heroFloor == f)
            RuleModel::Play(l, s, {0, 0});
        for (size_t t = 0; t < s.towers.size(); ++t)
            for (size_t k = 0; k < s.towers[t].size(); ++k)
                if (s.towers[t][k] == f) {
                    if (s.status == Status::Playing)
                        RuleModel::Play(l, s, {static_cast<int>(t), static_cast<int>(k)});
                    return Changed(before, s);
                }
        return false;
    }

    static bool Changed(const State& a, const State& b) {
        return a.taken != b.taken || a.opened != b.opened || a.weaponFloor != b.weaponFloor ||
               a.status != b.status || a.hero != b.hero;
    }

    Tally Count(const State& s, int depth) {
        if (s.status == Status::Won)
            return {1, 1, 0, 0};
        if (s.status == Status::Lost)
            return {0, 1};
        std::string key = s.Key();
        if (auto it = memo.find(key); it != memo.end())
            return it->second;
        if (memo.size() >= kLimit) {
            bounded = true;
            return {0, 1};
        }
        Tally t;
        bool any = false;
        for (size_t f = 0; f < l.floors.size(); ++f) {
            State next = s;
            if (!Meet(next, static_cast<int>(f)))
                continue;
            any = true;
            Tally sub = Count(next, depth + 1);
            t.wins += sub.wins;
            t.total += sub.total;
            if (sub.canWin()) {
                t.shortest = std::min(t.shortest, sub.shortest + 1);
                t.longest = std::max(t.longest, sub.longest + 1);
            }
        }
        if (!any)
            t.total = 1;  // stuck: nothing left he can reach
        if (t.canWin())
            for (size_t f = 0; f < l.floors.size(); ++f) {
                State next = s;
                if (Meet(next, static_cast<int>(f)) && !Count(next, depth + 1).canWin())
                    traps.insert(
                        {static_cast<int>(f), s.taken[f] * 4 + (s.weaponFloor == static_cast<int>(f))});
            }
        memo[key] = t;
        return t;
    }

    static constexpr size_t kLimit = 400'000;
    bool bounded = false;
    std::set<std::pair<int, int>> traps;

private:
    const RuleModel::Level& l;
    std::unordered_map<std::string, Tally> memo;
};

}  // namespace

Difficulty Measure(const RuleModel::Level& level, int weaponValue) {
    Meetings m(level);
    Tally t = m.Count(RuleModel::Start(level, weaponValue), 0);
    Difficulty d;
    d.winningOrders = t.wins;
    d.legalOrders = t.total;
    d.bounded = m.bounded;
    d.shortest = t.canWin() ? t.shortest : 0;
    d.longest = t.canWin() ? t.longest : 0;
    d.traps = static_cast<int>(m.traps.size());
    // One in ten orders winning is a 4, one in a thousand a 7; traps and length add a little.
    const double odds = t.wins > 0 ? t.wins / t.total : 0.0;
    double score = t.wins > 0 ? 1.0 + 3.0 * -std::log10(odds) : 10.0;
    score += 0.5 * std::min(d.traps, 4) + 0.15 * std::max(0, d.shortest - 4);
    d.score = std::clamp(static_cast<int>(std::lround(score)), 1, 10);
    return d;
}

}  // namespace Solver
