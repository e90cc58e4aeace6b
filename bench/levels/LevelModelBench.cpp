// What a designer waits for: solving each shipped level on the rule model and its view of the
// screen, with the simulator confirming the list on the three checked screens (budget 1 s each),
// and checking them all: difficulty and a replay of every known list through the model and the
// simulator on the three screens (budget 5 s).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/towerhero-levels/ModelTools.h"
#include "app/towerhero-sim/Simulator.h"
#include "levelrules/GameGeometry.h"
#include "levelrules/LevelTools.h"
#include "levelrules/RuleModel.h"
#include "levelrules/Solver.h"
#include "platform/Debug.h"

namespace {

struct DropLog : LogSink {
    void Write(const LogEntry&) override {}
};
const bool kQuiet = (Debug::AddSink(std::make_shared<DropLog>()), true);

const std::vector<std::string>& Shipped() {
    static const std::vector<std::string> files = LevelFile::ListFolder(LevelFile::DefaultFolder());
    return files;
}

// As `solve` does it: the search with the view of the first screen; each winning list the model
// also wins on the other screens, then the simulator on all three side by side.
void BM_SolveShippedLevel(benchmark::State& state, const std::string& file) {
    const LevelDefinition definition = LevelFile::Load(file);
    const auto& screens = LevelTools::CheckedScreens();
    const RuleModel::Level level =
        RuleModel::Model(definition, {screens.front().first, screens.front().second}, true);
    Solver::Bounds bounds;
    bounds.accept = [&](const std::vector<RuleModel::Drop>& drops) {
        return ModelTools::ModelSays(definition, drops, screens) == "win" &&
               ModelTools::Replay(file, drops, screens, ModelTools::Jobs()) == "win";
    };
    for (auto _ : state) {
        Solver::Solution s = Solver::Solve(level, bounds);
        if (!s.found)
            state.SkipWithError("no solution");
        benchmark::DoNotOptimize(s.drops.data());
    }
}

// As `check` does it, on as many worker processes as it would use: solve and measure on the
// model, the known list through the model's view and the simulator on the three screens.
void BM_CheckAllShippedLevels(benchmark::State& state) {
    const auto solutions =
        LevelTools::LoadSolutions(std::string(TH_LEVELS_SOURCE_DIR) + "/levels/solutions.json");
    for (auto _ : state) {
        auto rows =
            ModelTools::CheckLevels(Shipped(), solutions, LevelTools::CheckedScreens(), ModelTools::Jobs());
        for (auto& row : rows)
            if (!row.ok)
                state.SkipWithError(row.text.c_str());
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["jobs"] = ModelTools::Jobs();
}
BENCHMARK(BM_CheckAllShippedLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    for (const std::string& file : Shipped())
        benchmark::RegisterBenchmark(("BM_Solve/" + std::filesystem::path(file).stem().string()).c_str(),
                                     BM_SolveShippedLevel, file)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
