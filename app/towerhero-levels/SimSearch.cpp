#include "app/towerhero-levels/SimSearch.h"

#include <algorithm>
#include <tuple>

#include "app/towerhero-sim/Simulator.h"

namespace LevelTools {

namespace {

struct Search {
    std::string file;
    const SolveOptions& options;
    int towers = 0, maxFloors = 0, runs = 0;
    std::optional<std::string> found;

    // nullopt: the drop named nothing that exists.
    std::optional<SimResult> Play(const std::vector<SimDrop>& drops, ScreenSize screen) {
        ++runs;
        SimOptions sim;
        sim.levelFile = file;
        sim.drops = drops;
        sim.seed = options.seed;
        sim.maxSeconds = 12.0 + 4.0 * static_cast<double>(drops.size());
        std::tie(sim.screenWidth, sim.screenHeight) = screen;
        try {
            return Simulate(sim);
        } catch (const SimInputError&) {
            return std::nullopt;
        }
    }
    std::optional<SimResult> Play(const std::vector<SimDrop>& drops) {
        return Play(drops, options.screens.empty() ? CheckedScreens().front() : options.screens.front());
    }
    // A list that wins on the leading screen must win on the others too.
    bool WinsEverywhere(const std::vector<SimDrop>& drops) {
        for (size_t i = 1; i < options.screens.size(); ++i) {
            auto r = Play(drops, options.screens[i]);
            if (!r || r->result != "win")
                return false;
        }
        return true;
    }

    void Dfs(std::vector<SimDrop>& prefix) {
        if (found || runs >= options.maxRuns || static_cast<int>(prefix.size()) >= options.maxDrops)
            return;
        // Children ordered by the strength they leave, strongest first: growing early is what
        // wins these levels.
        std::vector<std::pair<float, SimDrop>> children;
        for (int t = 0; t < towers && !found; ++t)
            for (int f = 0; f < maxFloors && !found; ++f) {
                if (t == 0 && f > 0 && prefix.empty())
                    continue;
                prefix.push_back({t, f});
                auto r = Play(prefix);
                if (options.progress && runs % 50 == 0)
                    options.progress(runs, DropList::Format(prefix));
                if (r && r->result == "win" && WinsEverywhere(prefix))
                    found = DropList::Format(prefix);
                // A win that fails on another screen ends the level all the same.
                bool dead = !r || r->result == "lose" || r->result == "win" || r->result == "unreachable" ||
                            static_cast<int>(r->drops.size()) < static_cast<int>(prefix.size());
                // A drop that changed nothing twice in a row only wastes depth.
                bool idle = prefix.size() >= 2 && r && r->drops.size() >= 2 &&
                            r->drops[r->drops.size() - 1].strengthAfter ==
                                r->drops[r->drops.size() - 2].strengthAfter &&
                            prefix[prefix.size() - 2].tower == 0 && t == 0;
                if (!dead && !idle)
                    children.push_back({r->heroStrength, {t, f}});
                prefix.pop_back();
                if (!r && f > 0)
                    break;  // no floor f, so none above it either
            }
        std::stable_sort(children.begin(), children.end(),
                         [](auto& a, auto& b) { return a.first > b.first; });
        for (auto& [strength, drop] : children) {
            if (found)
                return;
            prefix.push_back(drop);
            Dfs(prefix);
            prefix.pop_back();
        }
    }
};

}  // namespace

std::optional<std::string> Solve(const std::string& levelFile, const SolveOptions& options) {
    LevelDefinition level = LevelFile::Load(levelFile);
    Search s{levelFile, options};
    s.towers = static_cast<int>(level.towers.size());
    for (auto& t : level.towers) s.maxFloors += static_cast<int>(t.floorsList.size());
    std::vector<SimDrop> prefix;
    s.Dfs(prefix);
    return s.found;
}

}  // namespace LevelTools
