// A boss on a stacked level waits beside the stack: the finger always takes the hero, wherever in
// the rooms he stands, and the fight happens where the boss camera looks.

#include <gtest/gtest.h>

#include "game/match/BattleController.h"
#include "game/match/PlayView.h"
#include "platform/Camera.h"
#include "platform/Render.h"
#include "tests/common/BattlefieldFixture.h"

namespace {

// Registers an empty scene for each end of a battle, since these tests load no real ones. The
// check for an existing name lets both tests call this, in whatever order they run.
void EnsureEndScenes() {
    for (const char* name : {"Win", "Lose"})
        if (!World::SceneExists(name))
            World::RegisterScene(name, [] {});
}

// Waits at most 10 s for the hero to be free, then one second more. The wait's outcome isn't
// checked here, so a hero who stays busy shows up in the caller's next assertion.
void Settle(BattlefieldTest& b) {
    b.w->RunUntil([] { return PlayView::HeroFree(); }, 10.0);
    b.w->RunFor(1.0);
}

// Zero-based indices as DropOn takes them; tower 0 is the hero's own.
struct Drop {
    int tower, floor;
};

}  // namespace

TEST(BossOnAStack, TheHeroIsPickedUpWhereverHeStands) {
    EnsureEndScenes();
    struct Case {
        const char* what;
        const char* level;
        std::vector<Drop> drops;
    } cases[] = {
        {"two rooms a row: back from the right room, where the boss used to stand",
         R"({"playerHP":10,"canDestroy":false,"boss":{"HP":90,"bossPrefab":"King"},"towers":[
              {"player":true,"floorsList":[{}]},
              {"floorsList":[{"ListEnemy":[{"HP":1}],"ListObs":[{"HP":3}],"sortType":"EO"},
                             {"ListEnemy":[{"HP":2}],"key":true,"locked":true}]},
              {"floorsList":[{"ListEnemy":[{"HP":2}]},{"ListEnemy":[{"HP":50}]}]}]})",
         {{1, 0}, {1, 1}, {1, 0}}},
        {"a first row wide enough to reach the boss",
         R"({"playerHP":10,"canDestroy":false,"boss":{"HP":90,"bossPrefab":"Bunny"},"towers":[
              {"player":true,"floorsList":[{}]},
              {"floorsList":[{"ListEnemy":[{"HP":1}]},{"ListEnemy":[{"HP":2}]},
                             {"ListEnemy":[{"HP":3}]},{"ListEnemy":[{"HP":4}]}]},
              {"floorsList":[{"ListEnemy":[{"HP":80}]},{"ListEnemy":[{"HP":2}]}]}]})",
         {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BattlefieldTest b(c.level);
        FindObjectOfType<BattleController>()->canvas = GameObject::Create("Canvas");
        Settle(b);
        for (const Drop& d : c.drops) {
            // Each drop starts from the room the one before ended in, so the order of the list is
            // part of the case: {1, 1} then {1, 0} tests picking him up in 1:1.
            b.DropOn(d.tower, d.floor);
            Settle(b);
            ASSERT_EQ(b.field.hero->transform.parent(), &b.floor(d.tower, d.floor)->transform)
                << "the drop on " << d.tower << ":" << d.floor << " did not take the hero there";
        }
    }
}

TEST(BossOnAStack, TheHeroFacesTheBossInViewAndBeatsHim) {
    EnsureEndScenes();
    BattlefieldTest b(R"({"playerHP":10,"canDestroy":false,"boss":{"HP":15,"bossPrefab":"King"},"towers":[
          {"player":true,"floorsList":[{}]},
          {"floorsList":[{"ListEnemy":[{"HP":3}]},{"ListEnemy":[{"HP":5}]}]}]})");
    FindObjectOfType<BattleController>()->canvas = GameObject::Create("Canvas");
    Settle(b);
    b.DropOn(1, 0);
    Settle(b);
    b.DropOn(1, 1);
    std::uint64_t bossPhase = 0;
    // No Settle after the last drop: the boss phase is sampled while it runs, for up to 12 rounds
    // of half a second and a frame, ending early once a scene loads.
    for (int i = 0; i < 12 && b.w->sceneLoadCount() == 0; ++i) {
        b.w->RunFor(0.5);
        b.w->Step();
        auto* brain = Camera::main()->GetComponent<CameraBrain>();
        // The view is judged only with the boss as next target and the camera at rest; halfway
        // through a blend either fighter may be outside it.
        if (PlayView::NextTower() != PlayView::kBoss || brain->IsBlending())
            continue;
        // Keeps the log position of the first such moment; 0 stands for "not seen yet", which the
        // assertion after the loop relies on.
        if (!bossPhase)
            bossPhase = AudioSource::LogEnd();
        PlayView::Area shown = PlayView::WorldAreaNow();
        EXPECT_TRUE(shown.Contains(PlayView::TargetBounds(PlayView::kBoss)))
            << "the boss is out of view at " << b.w->time() << " s";
        EXPECT_TRUE(shown.Contains(PlayView::HeroBounds()))
            << "the hero is out of view at " << b.w->time() << " s";
    }
    ASSERT_NE(bossPhase, 0u) << "the boss never came for the hero";
    // His blow lands: the weapon in his hand touches the boss where he stands to fight him.
    const auto& log = AudioSource::Log();
    // Number of the oldest entry still kept: with an end of 500 and 64 entries, log[0] is number
    // 436. This lets sounds from before the boss phase be left out.
    const std::uint64_t front = AudioSource::LogEnd() - log.size();
    bool blowHeard = false;
    for (std::size_t k = 0; k < log.size(); ++k)
        if (front + k >= bossPhase && log[k].source == "Attack")
            blowHeard = true;
    EXPECT_TRUE(blowHeard);
    b.w->RunFor(3.0);
    EXPECT_EQ(b.w->activeSceneName(), "Win");
}
