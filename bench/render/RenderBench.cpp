// Rendering cost of the desktop front end, without a display (software renderer into memory,
// the slowest path the game can take; a window with a GPU renderer is faster):
//   BusiestLevelFrame   one game frame plus its full 1080 x 1920 render, on the level with the
//                       most occupants (counters: sprites and texts drawn per frame)
//   StartupToFirstFrame a fresh world, the renderer with its font, the start scene loaded and
//                       its first frame drawn (sprites rasterised from scratch)

#include <benchmark/benchmark.h>

#include "app/towerhero/LevelPreview.h"
#include "game/battlefield/Enemy.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlRenderer.h"

namespace {

int BusiestLevel() {
    auto levels = LevelFile::LoadFolder(LevelFile::DefaultFolder());
    int best = 0;
    size_t most = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        size_t count = 0;
        for (auto& tower : levels[i].towers)
            for (auto& floor : tower.floorsList) count += floor.ListEnemy.size() + floor.ListObs.size() + 1;
        if (count > most) {
            most = count;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void BusiestLevelFrame(benchmark::State& state) {
    World world;
    GameObject* level = LevelPreview::SpawnLevel(BusiestLevel());
    LevelPreview::AddCamera(level);
    // Frame the whole level: every tower in view.
    Camera::main()->orthographicSize = 12.0f;
    Camera::main()->transform().localPosition.x += 5.0f;
    SdlOffscreen shot(1080, 1920);
    world.Step(3);
    shot.Render(world);
    for (auto _ : state) {
        world.Frame(1.0 / 60);
        shot.Render(world);
    }
    state.counters["sprites"] = shot.renderer().lastFrame().sprites;
    state.counters["texts"] = shot.renderer().lastFrame().texts;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BusiestLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void StartupToFirstFrame(benchmark::State& state) {
    const char* scene = World::SceneExists("Splash") ? "Splash" : LevelPreview::kScene;
    for (auto _ : state) {
        World world;
        SdlOffscreen shot(1080, 1920);
        world.RequestScene(scene);
        world.Frame(1.0 / 60);
        shot.Render(world);
        benchmark::DoNotOptimize(shot.PixelAt(540, 960));
    }
    state.SetLabel(scene);
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    LevelPreview::Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
