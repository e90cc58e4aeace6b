// What a level costs: building one from its file and running one frame of it.

#include <benchmark/benchmark.h>

#include "content/Battlefield.h"
#include "content/LevelFile.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/World.h"

namespace {

// The game's diagnostics would drown the figures.
struct DropLog : LogSink {
    void Write(const LogEntry&) override {}
};
const bool kQuiet = (Debug::AddSink(std::make_shared<DropLog>()), true);

// The busiest shipped level: four enemy towers beside the hero's, with a boss.
std::string LevelPath() {
    return FileUtil::Join(LevelFile::DefaultFolder(), "Level 042.json");
}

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

// A whole fight of the hero on the first enemy floor, with the battlefield around the level:
// combat steps, counts, tweens, contacts and the match controller's judging every frame.
void BM_FramesDuringAFight(benchmark::State& state) {
    Prefab prefab = LevelFile::BuildLevel(LevelFile::Load(LevelPath()));
    constexpr int kFrames = 120;  // two seconds: walk-up, blow, fall and count
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        Battlefield field = Battlefield::Spawn(prefab);
        world.Step(3);
        Tower* tower = field.level->transform.GetChild(1)->gameObject()->GetComponent<Tower>();
        GameObject* floor = tower->floor.front().get();
        field.hero->transform.SetPosition(floor->transform.GetChild(0)->position());
        field.hero->transform.SetParent(&floor->transform);
        state.ResumeTiming();
        world.Step(kFrames);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kFrames),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_FramesDuringAFight)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
