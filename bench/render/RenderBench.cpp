// Rendering cost of the desktop front end, without a display (software renderer into memory,
// the path the game takes on a machine whose graphics run on the CPU; a GPU is faster):
//   BusiestLevelFrame   one game frame plus its 1080 x 1920 render, in the "Playing Scene" on the
//                       level with the most occupants, mid-play (figures breathing, the backdrop
//                       standing still); counters: sprites and texts drawn per frame
//   BusiestLevelPan     the same frame drawn while the view pans: the backdrop is drawn afresh
//                       every frame as well
//   IdleLevelSecond     one second (60 frames) of that level with nobody touching it, as the
//                       window runs it: what an idle level screen costs per second of wall time
//                       (the budget: 50 ms, 5 % of a core)
//   IdleMenuSecond      the same for the menu (same budget)
//   Idle*SecondFull     the two above with every changed frame drawn in full, as before frames
//                       were drawn again only where they changed: the figure to compare with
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

// One second (60 frames) of a screen nobody touches, as the window runs it. Counters: frames
// drawn again, and the share of the target's pixels drawn again, per second.
template <typename Screen>
void IdleSecond(benchmark::State& state, Screen& screen) {
    int drawn = 0;
    double pixels = 0;
    SdlRenderer& r = screen.shot.renderer();
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            screen.world.Frame(1.0 / 60);
            screen.shot.Render(screen.world);
            drawn += r.lastFrame().drawn ? 1 : 0;
            pixels += static_cast<double>(r.lastFrame().pixels()) / (1080.0 * 1920.0);
        }
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["drawnPerSecond"] = drawn / n;
    state.counters["screensPerSecond"] = pixels / n;
}

void IdleLevelSecond(benchmark::State& state) {
    BusiestLevel level;
    IdleSecond(state, level);
}
BENCHMARK(IdleLevelSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

// The menu as the game opens on it, its hero breathing and the clouds drifting.
struct IdleMenu {
    World world;
    SdlOffscreen shot{1080, 1920};
    IdleMenu() {
        world.RequestScene("Menu");
        world.RunFor(3.0);
        shot.Render(world);
    }
};

void IdleMenuSecond(benchmark::State& state) {
    IdleMenu menu;
    IdleSecond(state, menu);
}
BENCHMARK(IdleMenuSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same two seconds drawn the way every changed frame was drawn before: in full.
void IdleLevelSecondFull(benchmark::State& state) {
    BusiestLevel level;
    level.shot.renderer().SetPartialRedraw(false);
    IdleSecond(state, level);
}
BENCHMARK(IdleLevelSecondFull)->Unit(benchmark::kMillisecond)->UseRealTime();

void IdleMenuSecondFull(benchmark::State& state) {
    IdleMenu menu;
    menu.shot.renderer().SetPartialRedraw(false);
    IdleSecond(state, menu);
}
BENCHMARK(IdleMenuSecondFull)->Unit(benchmark::kMillisecond)->UseRealTime();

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
