// What a level costs: building one from its file and running one frame of it.

#include <benchmark/benchmark.h>

#include "content/LevelFile.h"
#include "platform/FileUtil.h"
#include "platform/World.h"

namespace {

// The largest shipped sample: four enemy towers beside the hero's, with a boss.
std::string LevelPath() { return FileUtil::Join(LevelFile::DefaultFolder(), "Level 006.json"); }

void BM_ParseAndBuildLevelTemplate(benchmark::State& state) {
    World world;
    std::string path = LevelPath();
    for (auto _ : state) {
        Prefab prefab = LevelFile::BuildLevel(LevelFile::Load(path));
        benchmark::DoNotOptimize(prefab.get());
    }
}
BENCHMARK(BM_ParseAndBuildLevelTemplate)->Unit(benchmark::kMicrosecond);

void BM_InstantiateAndBuildTowers(benchmark::State& state) {
    Prefab prefab = LevelFile::BuildLevel(LevelFile::Load(LevelPath()));
    for (auto _ : state) {
        World world;
        GameObject* level = Instantiate(prefab);
        world.Step(2);  // towers build their floors on their first frame
        benchmark::DoNotOptimize(level);
    }
}
BENCHMARK(BM_InstantiateAndBuildTowers)->Unit(benchmark::kMicrosecond);

void BM_FrameOfFiveTowerLevel(benchmark::State& state) {
    World world;
    Prefab prefab = LevelFile::BuildLevel(LevelFile::Load(LevelPath()));
    Instantiate(prefab);
    world.Step(5);
    for (auto _ : state) world.Step();
    state.counters["objects"] = static_cast<double>(world.OrderedComponents().size());
}
BENCHMARK(BM_FrameOfFiveTowerLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
