// Rendering cost of the desktop front end, without a display (software renderer into memory,
// the path the game takes on a machine whose graphics run on the CPU; a GPU is faster):
//   BusiestLevelFrame   one game frame plus its 1080 x 1920 render, in the "Playing Scene" on the
//                       level with the most occupants, mid-play (figures breathing, the backdrop
//                       standing still); counters: sprites and texts drawn per frame
//   BusiestLevelPan     the same frame drawn while the view pans: the backdrop is drawn afresh
//                       every frame as well
//   IdleLevelSecond     one second (60 frames) of that level with nobody touching it, as the
//                       window runs it: what an idle level screen costs per second of wall time
//   StartupToFirstFrame a fresh world, the renderer with its font, the start scene loaded and
//                       its first frame drawn (sprites rasterised from scratch)

#include <benchmark/benchmark.h>

#include "app/towerhero/LevelPreview.h"
#include "game/battlefield/Enemy.h"
#include "platform/PlayerPrefs.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlRenderer.h"

namespace {

int BusiestLevelIndex() {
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

// The busiest level in play: the weapon offer declined and the opening camera work over.
struct BusiestLevel {
    World world;
    SdlOffscreen shot{1080, 1920};
    BusiestLevel() {
        PlayerPrefs::SetInt("Level", BusiestLevelIndex());
        world.RequestScene("Playing Scene");
        world.Step();
        if (GameObject* offer = GameObject::FindWithTag("AdsWeapon"))
            offer->SetActive(false);
        world.RunFor(4.0);
        shot.Render(world);
    }
    void Count(benchmark::State& state) {
        state.counters["sprites"] = shot.renderer().lastFrame().sprites;
        state.counters["texts"] = shot.renderer().lastFrame().texts;
    }
};

void BusiestLevelFrame(benchmark::State& state) {
    BusiestLevel level;
    for (auto _ : state) {
        level.world.Frame(1.0 / 60);
        level.shot.Render(level.world);
    }
    level.Count(state);
}
BENCHMARK(BusiestLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BusiestLevelGameOnly(benchmark::State& state) {
    BusiestLevel level;
    for (auto _ : state) level.world.Frame(1.0 / 60);
}
BENCHMARK(BusiestLevelGameOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BusiestLevelPan(benchmark::State& state) {
    BusiestLevel level;
    Transform& camera = Camera::main()->transform();
    float step = 0.02f;
    for (auto _ : state) {
        level.world.Frame(1.0 / 60);
        // After the camera brain has placed it: a pan of a little over a pixel a frame.
        camera.localPosition.x += step;
        step = -step * 1.001f;
        level.shot.Render(level.world);
        if (!level.shot.renderer().lastFrame().backdropDrawn)
            state.SkipWithError("the backdrop was not drawn afresh during a pan");
    }
    level.Count(state);
}
BENCHMARK(BusiestLevelPan)->Unit(benchmark::kMillisecond)->UseRealTime();

void IdleLevelSecond(benchmark::State& state) {
    BusiestLevel level;
    int drawn = 0;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            level.world.Frame(1.0 / 60);
            level.shot.Render(level.world);
            drawn += level.shot.renderer().lastFrame().drawn ? 1 : 0;
        }
    }
    state.counters["drawnPerSecond"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
}
BENCHMARK(IdleLevelSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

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
