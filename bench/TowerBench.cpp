// What a tower's per-frame routine costs as its floor count grows: linear, so that a tall tower
// never stalls the game.

#include <benchmark/benchmark.h>

#include "content/BattlefieldTemplates.h"
#include "game/battlefield/LevelController.h"
#include "game/battlefield/Tower.h"
#include "platform/Debug.h"
#include "platform/World.h"

namespace {

struct DropLog : LogSink {
    void Write(const LogEntry&) override {}
};
const bool kQuiet = (Debug::AddSink(std::make_shared<DropLog>()), true);

// A side-by-side level of one enemy tower with `floors` floors of one enemy each.
void BM_TowerUpdate(benchmark::State& state) {
    World world;
    GameObject* level = GameObject::Create("Level");
    level->tag = "LevelPrefab";
    level->AddComponent<LevelController>()->canDestroy = true;
    GameObject* object = GameObject::Create("Tower");
    object->transform.SetParent(&level->transform);
    auto* tower = object->AddComponent<Tower>();
    tower->floorParent = &object->transform;
    BattlefieldTemplates::Get().Equip(*tower);
    Tower::Floor floor;
    floor.ListEnemy.push_back({5, Tower::Floor::EnemyInFl::Baby});
    tower->floorsList.assign(static_cast<size_t>(state.range(0)), floor);
    world.Step(3);
    if (tower->floor.size() != static_cast<size_t>(state.range(0)))
        state.SkipWithError("the tower did not build its floors");
    // The tower's own per-frame routine; the rest of the frame (contacts, the floors' and
    // occupants' own updates) is another budget.
    for (auto _ : state) tower->Update();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TowerUpdate)
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
