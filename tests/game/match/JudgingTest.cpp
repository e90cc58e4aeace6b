#include <gtest/gtest.h>

#include <functional>

#include "TovrenSdk/SdkState.h"
#include "TovrenSdk/TovrenLogger.h"
#include "TovrenSdk/TovrenSdk.h"
#include "game/battlefield/Battle.h"
#include "game/battlefield/Chest.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/Princess.h"
#include "game/match/BattleController.h"
#include "platform/World.h"
#include "tests/common/BattlefieldFixture.h"
#include "tests/common/LevelJson.h"

namespace {

// "Win" and "Lose" are real scenes of the game; a test binary that does not link them still
// needs somewhere to go.
void EnsureEndScenes() {
    for (const char* name : {"Win", "Lose"})
        if (!World::SceneExists(name))
            World::RegisterScene(name, [] {});
}

using level_json::Level;

// Runs until a scene other than the test's own loads; returns its name and when it loaded.
std::pair<std::string, double> RunToEnd(BattlefieldTest& b, double maxSeconds = 15.0) {
    double start = b.w->time();
    b.w->RunUntil([&] { return b.w->sceneLoadCount() > 0; }, maxSeconds);
    return {b.w->activeSceneName(), b.w->time() - start};
}

}  // namespace

class Judging : public ::testing::Test {
protected:
    void SetUp() override { EnsureEndScenes(); }
};

TEST_F(Judging, APlainLevelIsWonWhenEveryOpponentIsGoneAndWinLoadsTwoSecondsLater) {
    BattlefieldTest b(Level(10, R"({"floorsList": [ {"ListEnemy":[{"HP":3,"enemiesPrefab":"Baby"}]} ]})"));
    b.DropOn(1, 0);
    double dropped = b.w->time();
    auto [scene, _] = RunToEnd(b);
    EXPECT_EQ(scene, "Win");
    // The enemy is gone at 1 s; "Win" follows 2 s after that.
    EXPECT_NEAR(b.w->time() - dropped, 3.0, 0.1);
}

TEST_F(Judging, TheGoalWinsOnceTheHeroSharesItsFloorEvenWithEnemiesElsewhere) {
    BattlefieldTest b(Level(
        10, R"({"floorsList": [ {"princess": true}, {"ListEnemy":[{"HP":99,"enemiesPrefab":"Baby"}]} ]})"));
    auto* match = FindObjectOfType<BattleController>();
    b.w->Step(5);
    EXPECT_EQ(b.w->sceneLoadCount(), 0);
    b.DropOn(1, 0);
    b.w->RunFor(1.2);
    EXPECT_TRUE(b.pc().isWinning) << "after the 1 s walk to the princess";
    EXPECT_TRUE(match->princessOrChest->isWinning);
    auto [scene, after] = RunToEnd(b);
    EXPECT_EQ(scene, "Win");
}

TEST_F(Judging, TheGoalNeedsExactlyThreeChildrenOnItsFloor) {
    // Point, princess and a weapon: the hero makes four, so nothing is won until the weapon is gone.
    BattlefieldTest b(Level(
        10,
        R"({"floorsList": [ {"princess": true, "ListObs":[{"HP":2}]}, {"ListEnemy":[{"HP":99,"enemiesPrefab":"Baby"}]} ]})"));
    b.DropOn(1, 0);
    b.w->RunFor(0.3);
    EXPECT_FALSE(b.pc().isWinning);
    EXPECT_EQ(b.w->sceneLoadCount(), 0);
    auto [scene, _] = RunToEnd(b);
    EXPECT_EQ(scene, "Win") << "once the weapon has shrunk away the floor holds point, princess and hero";
}

TEST_F(Judging, ALossLoadsLoseAfterThreeSecondsAndATrapOnTheLastObstacleIsNeverAWin) {
    {
        BattlefieldTest b(
            Level(10, R"({"floorsList": [ {"ListEnemy":[{"HP":10,"enemiesPrefab":"Baby"}]} ]})"));
        b.DropOn(1, 0);
        double dropped = b.w->time();
        auto [scene, _] = RunToEnd(b);
        EXPECT_EQ(scene, "Lose");
        EXPECT_NEAR(b.w->time() - dropped, 0.6 + 3.0, 0.1);
    }
    {
        // The trap vanishes at 0.5 s, so the plain-level win fires while the count still waits;
        // the count then takes the hero to 0: the level is lost.
        BattlefieldTest b(Level(10, R"({"floorsList": [ {"ListObs":[{"HP":-15}]} ]})"));
        b.DropOn(1, 0);
        auto [scene, _] = RunToEnd(b);
        EXPECT_EQ(scene, "Lose");
    }
}

TEST_F(Judging, AChestLevelWaitsForEveryChestAndHidesTheNumber) {
    BattlefieldTest b(Level(10, R"({"floorsList": [ {"levelBonusChest": true} ]})"));
    auto* match = FindObjectOfType<BattleController>();
    EXPECT_EQ(match->chests.size(), 3u);
    EXPECT_FALSE(b.hero().HP->gameObject()->activeSelf());
    b.DropOn(1, 0);  // the chest run carries him past all three
    b.w->RunFor(1.6);
    int opened = 0;
    for (auto& chest : match->chests) opened += chest->opened ? 1 : 0;
    EXPECT_EQ(opened, 3);
    auto [scene, _] = RunToEnd(b);
    EXPECT_EQ(scene, "Win");
}

TEST_F(Judging, TheBossSequenceWinsOnlyAgainstASmallerBoss) {
    struct Case {
        int heroHp, bossHp;
        const char* scene;
        float finalHp;
    } cases[] = {{30, 20, "Win", 51}, {19, 20, "Lose", 0}};  // the enemy of 1 comes first
    for (auto& c : cases) {
        SCOPED_TRACE(c.bossHp);
        BattlefieldTest b(
            Level(c.heroHp, R"({"floorsList": [ {"ListEnemy":[{"HP":1,"enemiesPrefab":"Baby"}]} ]})",
                  R"(, "boss": {"HP": )" + std::to_string(c.bossHp) + R"(, "bossPrefab": "King"})"));
        auto* match = FindObjectOfType<BattleController>();
        ASSERT_TRUE(match->boss);
        EXPECT_FALSE(match->bossCam->gameObject()->activeSelf()) << "hidden while opponents remain";
        b.DropOn(1, 0);  // beats the last opponent, then meets the boss from that floor
        Ref<GameObject> boss = match->boss.get();
        Player& hero = b.hero();
        // Judge what the player sees before the scene changes and takes the objects with it.
        ASSERT_TRUE(b.w->RunUntil(
            [&] { return !boss->activeSelf() || (match->isFighting && hero.maxHp == 0.0f); }, 10.0));
        EXPECT_FLOAT_EQ(hero.maxHp, c.finalHp);
        EXPECT_NEAR(b.field.hero->transform.localScale.x, 5.0f, 1e-3) << "transformed";
        auto [scene, _] = RunToEnd(b, 10.0);
        EXPECT_EQ(scene, c.scene);
    }
}

TEST_F(Judging, ADeadHeroStaysDeadWhileAnEarlierCountIsStillRunning) {
    // Stacked rows, so the emptied room stays put and the second drop goes where it was aimed.
    BattlefieldTest b(
        R"({"playerHP": 10, "canDestroy": false, "towers": [ {"player": true, "floorsList": [ {} ]},
        {"floorsList": [ {"ListObs":[{"HP":2,"mutiply":true}]}, {"ListEnemy":[{"HP":500,"enemiesPrefab":"Baby"}]} ]} ]})");
    b.DropOn(1, 0);
    // The counts of nothing that follow the pick-up free the hero before the product is counted.
    ASSERT_TRUE(b.w->RunUntil([&] { return b.hero().canDrag; }, 3.0));
    ASSERT_LT(b.w->time(), 2.0) << "still inside the multiplication's count";
    // A quick flick: the enemy strikes while the product is still being counted.
    Vector2 target(b.pointOf(1, 1)->transform.position());
    b.w.Drag(b.heroAt() + Vector2(0, 0.6f), target + Vector2(0, 0.6f), 0.05);
    auto [scene, _] = RunToEnd(b, 10.0);
    EXPECT_EQ(scene, "Lose");
}

TEST_F(Judging, NoCountStillRunningBringsADeadHeroBackFromZero) {
    // Tower combat and the boss fight count the hero's number the same way; a count started by
    // an earlier win must leave a hero who has since died at 0, so the level is lost.
    struct Case {
        const char* who;
        std::function<void(BattlefieldTest&)> startCount;
    } cases[] = {
        {"tower combat",
         [](BattlefieldTest& b) {
             Battle* battle = b.tower(1)->GetComponent<Battle>();
             battle->StartCoroutine(battle->count(10.0f, 5));
         }},
        {"boss fight",
         [](BattlefieldTest&) {
             auto* match = FindObjectOfType<BattleController>();
             match->StartCoroutine(match->CountTo(10.0f, 5));
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.who);
        BattlefieldTest b(
            Level(10, R"({"floorsList": [ {"ListEnemy":[{"HP":500,"enemiesPrefab":"Baby"}]} ]})"));
        c.startCount(b);
        b.w->RunFor(0.5);
        b.hero().maxHp = 0.0f;  // struck down during the count's pause
        b.w->RunFor(1.5);
        EXPECT_EQ(b.hero().maxHp, 0.0f);
        EXPECT_TRUE(b.pc().isDead);
        auto [scene, _] = RunToEnd(b);
        EXPECT_EQ(scene, "Lose");
    }
}

TEST_F(Judging, EachLevelEndIsLoggedOnce) {
    struct Case {
        const char* state;
        int enemy;     // against a hero of 10
        bool quickly;  // the level ends within the 3 s after its PLAY log was taken
    } cases[] = {{"LOSE", 10, false}, {"WIN", 3, false}, {"LOSE", 10, true}, {"WIN", 3, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + (c.quickly ? " quickly" : ""));
        BattlefieldTest b(Level(10, R"({"floorsList": [ {"ListEnemy":[{"HP":)" + std::to_string(c.enemy) +
                                        R"(,"enemiesPrefab":"Baby"}]} ]})"));
        GameObject* sdk = GameObject::Create("TovrenSDK");
        sdk->AddComponent<Tovren::TovrenLogger>();
        Tovren::SdkState::StartWithoutServices(0.0f);
        if (c.quickly) {
            ASSERT_TRUE(Tovren::TovrenSdk::LogPlay(Tovren::GameLoggerLevelPlayState::PLAY));
        }
        b.DropOn(1, 0);
        RunToEnd(b);
        // The end scene is up; an end not yet taken is still offered there.
        b.w->RunFor(4.0);
        Tovren::SdkState::Reset();
        const std::string state = std::string("\"state\",\"") + c.state + "\"";
        int logged = 0;
        for (const auto& e : b.w.log().Entries())
            logged += e.message.find("eventName=log_play") != std::string::npos &&
                      e.message.find(state) != std::string::npos;
        EXPECT_EQ(logged, 1) << c.state;
    }
}
