// What the player can act on stays in view: after every drop, once the play has settled, the
// hero and the tower he must be dropped on next are on screen below the interface, and each
// drop below is made only where the screen shows it.

#include <gtest/gtest.h>

#include "game/battlefield/Layout.h"
#include "game/match/BattleController.h"
#include "game/match/PlayView.h"
#include "game/match/ViewKeeper.h"
#include "platform/Camera.h"
#include "tests/common/BattlefieldFixture.h"
#include "tests/common/LevelJson.h"

namespace {

void EnsureEndScenes() {
    for (const char* name : {"Win", "Lose"})
        if (!World::SceneExists(name))
            World::RegisterScene(name, [] {});
}

using level_json::Level;

// Until the hero is free again and the view has come to rest.
void Settle(BattlefieldTest& b) {
    b.w->RunUntil([] { return PlayView::HeroFree(); }, 10.0);
    b.w->RunFor(1.0);
}

// "" when the hero and the next tower are both in the free part of the screen, else what is not.
std::string WhatIsHidden() {
    PlayView::Area shown = PlayView::WorldAreaNow();
    int next = PlayView::NextTower();
    std::string hidden;
    if (!shown.Contains(PlayView::HeroBounds()))
        hidden += "the hero; ";
    PlayView::Area target = PlayView::TargetBounds(next);
    if (!target.empty() && !shown.Contains(target))
        hidden += "tower " + std::to_string(next) + "; ";
    return hidden;
}

constexpr int kHome = -1;  // the hero sent back to his start point

struct Drop {
    int tower, floor;
};

struct Case {
    const char* what;
    std::string level;
    std::vector<Drop> drops;
    int nextAfter;  // the tower the view must be on once the drops are done
};

}  // namespace

TEST(View, TheHeroAndHisNextTowerStayOnScreenAfterEveryDrop) {
    EnsureEndScenes();
    const std::string E3 = R"({"ListEnemy":[{"HP":3,"enemiesPrefab":"Baby"}]})";
    const std::string E4 = R"({"ListEnemy":[{"HP":4,"enemiesPrefab":"Baby"}]})";
    const std::string E90 = R"({"ListEnemy":[{"HP":90,"enemiesPrefab":"Baby"}]})";
    const std::string Trap = R"({"ListObs":[{"HP":-1}]})";
    const std::string Weapon = R"({"ListObs":[{"HP":2}]})";
    const std::string Goal = R"({"princess": true})";
    auto tower = [](std::initializer_list<std::string> floors) {
        std::string s = R"({"floorsList": [)";
        for (auto& f : floors) s += (s.back() == '[' ? "" : ",") + f;
        return s + "]}";
    };
    const Case cases[] = {
        {"a tower cleared on its last floor hands on to the next",
         Level(10, tower({E3}) + "," + tower({E4, Goal})),
         {{1, 0}},
         2},
        {"a trap left behind does not keep the next tower out",
         Level(10, tower({E3, Trap}) + "," + tower({E90})),
         {{1, 0}},
         2},
        {"a weapon left behind, the hero stepped off early",
         Level(10, tower({E3, Weapon}) + "," + tower({E4}) + "," + tower({E90})),
         {{1, 0}, {2, 0}},
         3},
        {"the hero sent back to the start while the next tower is far off",
         Level(10, tower({E3}) + "," + tower({E4}) + "," + tower({E90})),
         {{1, 0}, {2, 0}, {kHome, 0}},
         3},
        {"the last trap of a plain level is the next tower, behind the hero",
         Level(10, tower({E3, Trap}) + "," + tower({E4})),
         {{1, 0}, {2, 0}},
         1},
        {"the goal behind a cleared tower",
         Level(10, tower({E3}) + "," + tower({E4}) + "," + tower({Goal})),
         {{1, 0}, {2, 0}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BattlefieldTest b(c.level);
        auto* match = FindObjectOfType<BattleController>();
        match->canvas = GameObject::Create("Canvas");
        Settle(b);
        EXPECT_EQ(WhatIsHidden(), "") << "at the start";
        for (const Drop& d : c.drops) {
            if (d.tower == kHome) {
                // Where a drop on a floor that has just closed sends him, wherever the view is.
                b.field.hero->transform.SetParent(nullptr);
                b.field.hero->transform.SetPosition(b.field.startPoint->transform.position());
            } else {
                Vector3 at = b.pointOf(d.tower, d.floor)->transform.position();
                ASSERT_TRUE(PlayView::Reachable(at + PlayView::Grip()))
                    << "drop " << d.tower << ":" << d.floor << " is not on screen";
                b.DragHeroTo(Vector2(at));
            }
            Settle(b);
            EXPECT_EQ(WhatIsHidden(), "") << "after drop " << d.tower << ":" << d.floor;
        }
        EXPECT_EQ(PlayView::NextTower(), c.nextAfter);
    }
}

TEST(View, TheBossAndTheGrownHeroStayOnScreen) {
    EnsureEndScenes();
    BattlefieldTest b(Level(10, R"({"floorsList": [ {"ListEnemy":[{"HP":3,"enemiesPrefab":"Baby"}]} ]})",
                            R"(, "boss": {"HP": 5, "bossPrefab": "Bunny"})"));
    FindObjectOfType<BattleController>()->canvas = GameObject::Create("Canvas");
    Settle(b);
    b.DropOn(1, 0);
    // Through the walk to the boss, the growing and the blow.
    for (int i = 0; i < 12 && b.w->sceneLoadCount() == 0; ++i) {
        b.w->RunFor(0.5);
        // The view follows what the frame before left (an occupant goes at the end of a frame),
        // and a change of camera blends over a moment: what counts is where it comes to rest.
        b.w->Step();
        auto* brain = Camera::main()->GetComponent<CameraBrain>();
        if (PlayView::NextTower() == PlayView::kBoss && !brain->IsBlending()) {
            EXPECT_EQ(WhatIsHidden(), "") << "at " << b.w->time() << " s";
        }
    }
}

TEST(View, AStackedLevelShowsWholeBelowTheInterfaceOnEveryScreen) {
    std::string rows;
    for (int i = 0; i < 6; ++i)
        rows += std::string(i ? "," : "") +
                R"({"floorsList": [ {"ListEnemy":[{"HP":500,"enemiesPrefab":"Baby"}]}, {}, {} ]})";
    const std::string level =
        R"({"playerHP": 10, "canDestroy": false, "towers": [ {"player": true, "floorsList": [ {}, {}, {} ]}, )" +
        rows + "]}";
    for (auto [w, h] : {std::pair{1080, 1920}, {1080, 2400}, {1536, 2048}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        BattlefieldTest b(level, WorldOptions{.screenWidth = w, .screenHeight = h});
        // The playing scene's camera for stacked levels, as it places it.
        GameObject* stack = GameObject::Create("StackCam");
        stack->transform.localPosition = {0.5f, 3.5f, -10.0f};
        auto* lens = stack->AddComponent<VirtualCamera>();
        lens->Priority = 20;
        lens->orthographicSize = Layout::kStackCamSize;
        auto* match = FindObjectOfType<BattleController>();
        match->cam = lens;
        // The stack is fitted on the first frames of the level; this one was built before the camera.
        b.field.controller->GetComponent<ViewKeeper>()->Refit();
        b.w->RunFor(1.0);
        PlayView::Area shown = PlayView::WorldAreaNow();
        for (size_t t = 0; t < match->tower.size(); ++t)
            EXPECT_TRUE(shown.Contains(PlayView::TargetBounds(static_cast<int>(t)))) << "row " << t;
        EXPECT_TRUE(shown.Contains(PlayView::HeroBounds()));
    }
}

TEST(View, TheFreePartOfTheScreenEndsWhereTheInterfaceBegins) {
    // The interface holds on to the top of the safe area: on a taller screen the free part grows
    // with it; on a wider one the canvas grows and the line with it.
    struct Case {
        ScreenFit screen;
        float bottom, top;
    } cases[] = {{{1080, 1920}, 0.0f, 1640.0f},
                 {{1080, 2400}, 0.0f, 2120.0f},
                 {{1536, 2048}, 0.0f, 1640.0f * 2048.0f / 1920.0f},
                 {{1080, 2400, {0, 50, 0, 100}}, 50.0f, 2020.0f}};
    for (auto& c : cases) {
        const ScreenFit& s = c.screen;
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        PlayView::Area a = PlayView::ScreenArea(s);
        EXPECT_FLOAT_EQ(a.top, c.top);
        EXPECT_FLOAT_EQ(a.bottom, c.bottom);
        EXPECT_FLOAT_EQ(a.left, 0.0f);
        EXPECT_FLOAT_EQ(a.right, static_cast<float>(s.width));
        // A camera framed on a box shows that box whole in the free part.
        PlayView::Area box{-3, -2, 9, 6};
        PlayView::Framing f = PlayView::Frame(box, 1.0f, s);
        PlayView::Area shown = PlayView::WorldArea(f.centre, f.size, s);
        EXPECT_TRUE(shown.Grown(1e-3f).Contains(box));
    }
}
