// What a designer waits for: solving each shipped level on the rule model with the simulator
// confirming the list on the three checked screens (budget 1 s each), and checking them all:
// difficulty and a replay of every known list on the three screens (budget 5 s).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/towerhero-levels/GameGeometry.h"
#include "app/towerhero-levels/LevelTools.h"
#include "app/towerhero-levels/RuleModel.h"
#include "app/towerhero-levels/Solver.h"
#include "app/towerhero-sim/Simulator.h"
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

void BM_SolveShippedLevel(benchmark::State& state, const std::string& file) {
    const RuleModel::Level level = RuleModel::Model(LevelFile::Load(file));
    Solver::Bounds bounds;
    bounds.accept = [&](const std::vector<RuleModel::Drop>& drops) {
        for (auto [w, h] : LevelTools::CheckedScreens()) {
            SimOptions sim;
            sim.levelFile = file;
            sim.screenWidth = w, sim.screenHeight = h;
            for (auto& d : drops) sim.drops.push_back({d.tower, d.floor});
            if (Simulate(sim).result != "win")
                return false;
        }
        return true;
    };
    for (auto _ : state) {
        Solver::Solution s = Solver::Solve(level, bounds);
        if (!s.found)
            state.SkipWithError("no solution");
        benchmark::DoNotOptimize(s.drops.data());
    }
}

void BM_CheckAllShippedLevels(benchmark::State& state) {
    const auto solutions =
        LevelTools::LoadSolutions(std::string(TH_LEVELS_SOURCE_DIR) + "/levels/solutions.json");
    for (auto _ : state) {
        for (const std::string& file : Shipped()) {
            const RuleModel::Level level = RuleModel::Model(LevelFile::Load(file));
            benchmark::DoNotOptimize(Solver::Solve(level).found);
            benchmark::DoNotOptimize(Solver::Measure(level, level.WeaponValues().front()).score);
            for (auto [w, h] : LevelTools::CheckedScreens()) {
                SimOptions sim;
                sim.levelFile = file;
                sim.screenWidth = w, sim.screenHeight = h;
                sim.drops = ParseDrops(solutions.at(std::filesystem::path(file).filename().string()));
                benchmark::DoNotOptimize(Simulate(sim).result);
            }
        }
    }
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
