/*
 * Plays short battles on levels written as JSON: a test drops or drags the hero, lets a chosen
 * stretch of game time pass, then reads his number, his flags and where he and the floors hang in
 * the scene tree. Tower 0 is the hero's own and the enemy towers count from 1. The hero's value
 * and the label that shows it are checked apart, because the label can lag behind while it counts.
 * Many levels hold an enemy of 500 that the hero cannot beat, so that the level is not won while
 * the test is still looking. Floor indexes shift when a floor moves to another tower, so a floor
 * needed later is kept by pointer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "game/battlefield/Battle.h"
#include "game/battlefield/Chest.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/Gate.h"
#include "game/battlefield/LevelController.h"
#include "game/battlefield/SnapController.h"
#include "game/match/RefusalShake.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "tests/common/BattlefieldFixture.h"
#include "tests/common/LevelJson.h"
#include "tests/game/economy/EconomyTestKit.h"

namespace {

// The hero's tower and one enemy tower with the given floors.
std::string OneTower(int heroHp, const std::string& floors, const std::string& extra = "") {
    // The extra text is passed on as raw JSON, so a caller that adds level fields starts it with a
    // comma, as in `, "weaponValueMax": 6`.
    return level_json::Level(heroHp, level_json::Tower(floors), extra);
}

// This is a whole floor holding one enemy, not just the enemy; callers join several with commas to
// stack floors.
std::string Foe(int hp) {
    return R"({"ListEnemy":[{"HP":)" + std::to_string(hp) + R"(,"enemiesPrefab":"Baby"}]})";
}
std::string Obs(int hp, bool multiply = false) {
    // The flag goes out under the key "mutiply", the spelling the tower tests use as well, and is
    // left out when false.
    return R"({"ListObs":[{"HP":)" + std::to_string(hp) + (multiply ? R"(,"mutiply":true)" : "") + "}]}";
}

std::string Label(Player& hero) {
    // A hero without a label gives an empty string. std::stof and std::stoi throw on that, so
    // tests that parse the number rely on the label being there.
    return hero.HP ? hero.HP->text : "";
}

}  // namespace

TEST(Combat, TheHeroStartsAtTheStartPointWithTheLevelsNumber) {
    BattlefieldTest b(OneTower(10, Foe(5) + "," + Foe(8)));
    EXPECT_FLOAT_EQ(b.hero().maxHp, 10.0f);
    EXPECT_EQ(Label(b.hero()), "10");
    EXPECT_NEAR(b.heroAt().x, kStartPointX, 1e-4);
}

TEST(Combat, FightsSettleByComparingNumbers) {
    struct Case {
        const char* what;
        std::string floor;
        // The first number is read 0.9 s after DropOn returns and is compared just for rows where
        // the hero lives; in a dead row it has no effect.
        float at1s, end;  // the hero's number shown at 1.2 s (mid-count) and at the end
        bool dead;
    } cases[] = {
        {"an enemy of 5", Foe(5), 10, 15, false},
        {"a weapon of 5", Obs(5), 10, 15, false},
        {"a weapon of 20 is added at once", Obs(20), 30, 30, false},
        {"a multiplier of 3", Obs(3, true), 10, 30, false},
        {"a multiplier of 20 is added at once and stays", Obs(20, true), 30, 30, false},
        {"a trap of -15 counts down to 0", Obs(-15), 10, 0, true},
        {"an equal enemy wins", Foe(10), 0, 0, true},
        {"a multiplier of 0 adds nothing", Obs(0, true), 10, 10, false},
    };
    // Small and large numbers settle differently. A multiplier of 3 takes 10 to 10 * 3 = 30 by
    // counting, while a multiplier of 20 is added like a weapon, 10 + 20 = 30, and not 200. The
    // trap gives 10 - 15 = -5, which is held at 0 and kills.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        BattlefieldTest b(OneTower(10, c.floor + "," + Foe(500)));
        b.DropOn(1, 0);
        b.w->RunFor(0.9);
        if (!c.dead) {
            EXPECT_FLOAT_EQ(std::stof(Label(b.hero())), c.at1s);
        }
        b.w->RunFor(2.5);
        EXPECT_FLOAT_EQ(b.hero().maxHp, c.end);
        // The cast to int matters: std::to_string of a float would give "15.000000", not the "15"
        // the label shows.
        EXPECT_EQ(Label(b.hero()), std::to_string(static_cast<int>(c.end)));
        if (c.dead) {
            EXPECT_TRUE(b.pc().isDead);
        } else {
            EXPECT_TRUE(b.hero().canDrag) << "free again once the count is over";
        }
    }
}

TEST(Combat, ACountPastTheLongRangeReadsAsTheSettledLabelDoes) {
    BattlefieldTest b(OneTower(10, Obs(5, true) + "," + Foe(500)));
    // The value is set by hand because no level number gets there. 4e18 still fits a signed 64-bit
    // integer, and times 5 it is 2e19, which does not.
    b.hero().maxHp = 4e18f;
    b.DropOn(1, 0);
    b.w->RunFor(1.6);  // inside the count from 4e18 to 2e19, past 2^63 (about 9.2e18)
    const std::string shown = Label(b.hero());
    ASSERT_FALSE(shown.empty());
    // A leading minus would be the mark of a number squeezed through a signed 64-bit integer. The
    // lower bound of 9.3e18 lies just above 2^63, so passing it shows that the label was read
    // beyond that limit and not before it.
    EXPECT_NE(shown[0], '-') << shown;
    EXPECT_GT(std::stod(shown), 9.3e18) << shown;
    EXPECT_LT(std::stod(shown), 2e19) << shown;
    b.w->RunFor(2.0);
    EXPECT_EQ(Label(b.hero()), "2e+19");
}

TEST(Combat, AWeaponCountsUpAfterOneSecondForHalfASecond) {
    BattlefieldTest b(OneTower(10, Obs(5) + "," + Foe(500)));
    b.DropOn(1, 0);
    b.w->RunFor(0.95);
    EXPECT_EQ(Label(b.hero()), "10");
    EXPECT_TRUE(b.pc().isPickup);
    b.w->RunFor(0.3);  // inside the count
    int shown = std::stoi(Label(b.hero()));
    EXPECT_GT(shown, 10);
    EXPECT_LT(shown, 15);
    // The value has its final 15 while the label is still between 10 and 15. Code that needs the
    // hero's strength must read maxHp, not the text, and dragging stays off until the count is
    // over.
    EXPECT_FLOAT_EQ(b.hero().maxHp, 15.0f);
    EXPECT_FALSE(b.hero().canDrag);
    b.w->RunFor(0.5);
    EXPECT_EQ(Label(b.hero()), "15");
    EXPECT_EQ(b.pc().currentSkin, "Skin_Sword2") << "the weapon's look, from its sprite name";
}

TEST(Combat, AnObstacleThenAnEnemyNeedsASecondDrop) {
    // "OE" puts the weapon before the enemy, and the numbers depend on it: 10 would lose to 12,
    // but 10 + 5 = 15 wins and ends at 15 + 12 = 27.
    BattlefieldTest b(OneTower(
        10, R"({"ListObs":[{"HP":5}],"ListEnemy":[{"HP":12,"enemiesPrefab":"Baby"}],"sortType":"OE"})"
            "," +
                Foe(500)));
    b.DropOn(1, 0);
    b.w->RunFor(3.0);
    EXPECT_FLOAT_EQ(b.hero().maxHp, 15.0f);
    EXPECT_FALSE(b.pc().isAttacking) << "the enemy waits for the next drop";
    b.DropOn(1, 0);
    b.w->RunFor(3.0);
    EXPECT_FLOAT_EQ(b.hero().maxHp, 27.0f);
}

TEST(Combat, TheKeyOpensTheGate) {
    BattlefieldTest b(
        OneTower(10, R"({"key":true}, {"locked":true, "ListEnemy":[{"HP":3,"enemiesPrefab":"Baby"}]})"));
    GameObject* lockedPoint = b.pointOf(1, 1);
    // The gate keeps the drop point of its floor inactive, so the hero has to fetch the key from
    // the floor below first.
    EXPECT_FALSE(lockedPoint->activeSelf());
    b.DropOn(1, 0);
    b.w->RunFor(0.2);
    // Opening and removal are two moments: the gate is marked open within 0.2 s, and by 0.7 s the
    // key and the gate are gone and the drop point is active.
    EXPECT_TRUE(Gate::Instance && Gate::Instance->isOpened);
    b.w->RunFor(0.5);
    EXPECT_FALSE(b.tower(1)->Key);
    EXPECT_EQ(GameObject::FindWithTag("Gate"), nullptr);
    EXPECT_TRUE(lockedPoint->activeSelf());
}

TEST(Combat, EmptiedFloorsMoveOverButTheLastFloorNever) {
    // A second enemy tower keeps the level from being won while we look.
    BattlefieldTest b(R"({"playerHP": 10, "towers": [ {"player": true, "floorsList": [ {} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":2,"enemiesPrefab":"Baby"}]}, {"ListEnemy":[{"HP":4,"enemiesPrefab":"Baby"}]} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":500,"enemiesPrefab":"Baby"}]} ]} ]})");
    // The pointer is taken now because b.floor(1, 0) names another floor once this one has moved.
    GameObject* first = b.floor(1, 0);
    b.DropOn(1, 0);
    b.w->RunFor(2.0);
    // Beating the enemy is not enough: the floor moves over after the hero has left it.
    b.DragHeroTo({kStartPointX, -1.05f});  // leave the floor empty
    b.w->RunFor(1.0);
    EXPECT_EQ(first->transform.parent(), &b.tower(0)->transform()) << "now part of the hero's tower";
    EXPECT_NEAR(first->transform.localScale.x, 1.3f, 1e-4);
    // The floor lands one storey, 2.2 units, above the hero's own.
    EXPECT_NEAR(first->transform.position().y, b.tower(0)->floor[0]->transform.position().y + 2.2f, 1e-3);
    EXPECT_EQ(b.tower(1)->floor.size(), 1u);

    // Index 0 is now the former second floor, the last one left in this tower. The hero, at 12
    // after the first fight, beats its 4.
    GameObject* last = b.floor(1, 0);
    b.DropOn(1, 0);
    b.w->RunFor(2.0);
    b.DragHeroTo({kStartPointX, -1.05f});
    b.w->RunFor(1.0);
    EXPECT_EQ(last->transform.parent(), &b.tower(1)->transform()) << "a tower's last floor stays";
}

TEST(Combat, TwoEnemyTowersChainTheirFloors) {
    BattlefieldTest b(R"({"playerHP": 10, "towers": [ {"player": true, "floorsList": [ {} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":1,"enemiesPrefab":"Baby"}]}, {"ListEnemy":[{"HP":100,"enemiesPrefab":"Baby"}]} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":2,"enemiesPrefab":"Baby"}]}, {"ListEnemy":[{"HP":200,"enemiesPrefab":"Baby"}]} ]} ]})");
    auto* second = b.tower(2)->GetComponent<Battle>();
    // pTower links a tower to the one before it, and that is where its emptied floors go: tower 1
    // hands them to tower 0, tower 2 to tower 1.
    EXPECT_EQ(b.tower(1)->GetComponent<Battle>()->pTower.get(), b.tower(0));
    EXPECT_EQ(second->pTower.get(), b.tower(1));
    GameObject* moving = b.floor(2, 0);
    // The second tower opens only once the first has no enemy left. Tower 1's top enemy (100) is
    // beyond a hero of 10, so the test removes it by hand; the hero beats the bottom one himself.
    b.tower(1)->floor[1]->GetComponent<Floor>()->enemy.front()->MaxHp = 0;
    b.DropOn(1, 0);
    b.w->RunFor(2.5);
    b.DragHeroTo({kStartPointX, -1.05f});
    b.w->RunFor(1.0);
    ASSERT_TRUE(b.pointOf(2, 0)->activeSelf()) << "tower 2 opens when tower 1 has no enemy";
    b.DropOn(2, 0);
    b.w->RunFor(2.5);
    b.DragHeroTo({kStartPointX, -1.05f});
    b.w->RunFor(1.0);
    EXPECT_EQ(moving->transform.parent(), &b.tower(1)->transform()) << "onto what is left of tower 1";
}

TEST(Combat, TheBonusWeaponAppearsAtMostOnceAndNeverWhenItsRangeIsOff) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "range 2..6" : "range off");
        // Both levels give the upper bound; it is the absent lower bound that turns the range off
        // in the second.
        BattlefieldTest b(
            OneTower(10, Foe(1) + "," + Foe(2) + "," + Foe(500),
                     enabled ? R"(, "weaponValueMin": 2, "weaponValueMax": 6)" : R"(, "weaponValueMax": 6)"));
        // Two floors are cleared and left, 10 + 1 = 11 and then 11 + 2 = 13, which gives the bonus
        // two chances to appear. The drop goes to floor 0 both times because the emptied floor has
        // moved away in between.
        for (int round = 0; round < 2; ++round) {
            b.DropOn(1, 0);
            b.w->RunFor(2.2);
            b.DragHeroTo({kStartPointX, -1.05f});
            b.w->RunFor(1.0);
        }
        int placed = 0;
        for (Battle* battle : FindObjectsOfType<Battle>())
            if (battle->wp)
                ++placed;
        auto* level = FindObjectOfType<LevelController>();
        EXPECT_EQ(placed, enabled ? 1 : 0);
        // canAdd is the flag behind the single weapon: it is cleared once one has been placed and
        // stays set when the range is off.
        EXPECT_EQ(level->canAdd, !enabled);
        if (enabled) {
            Enemy* wp = FindObjectOfType<Battle>()->wp.get();
            // The upper bound is exclusive: with 2 and 6 the weapon's number is at least 2 and
            // below 6.
            EXPECT_GE(wp->MaxHp, 2);
            EXPECT_LT(wp->MaxHp, 6);
        }
    }
}

TEST(Combat, DeadEnemiesFallAtSevenTenthsAndAreGoneAtOneSecond) {
    BattlefieldTest b(OneTower(10, Foe(5) + "," + Foe(500)));
    // A Ref turns false when its object is destroyed, so the last check can ask whether the enemy
    // is gone. A raw pointer would dangle there.
    Ref<GameObject> enemy = b.tower(1)->enemy.front().get();
    b.DropOn(1, 0);
    // The reads fall 0.65, 0.75 and 1.05 s after DropOn returns, close on either side of the fall
    // and just past the removal.
    b.w->RunFor(0.65);
    EXPECT_FALSE(enemy->GetComponent<Enemy>()->isFall);
    b.w->RunFor(0.1);
    ASSERT_TRUE(enemy);
    EXPECT_TRUE(enemy->GetComponent<Enemy>()->isFall);
    EXPECT_EQ(enemy->GetComponent<Enemy>()->currentState, "Fall");
    b.w->RunFor(0.3);
    EXPECT_FALSE(enemy);
}

TEST(DragAndDrop, ReleasesSnapWithinTwoUnitsAndTiesGoToTheEarlierPoint) {
    struct Case {
        float dx;
        bool snaps;
    } cases[] = {{2.0f, true}, {2.01f, false}, {0.0f, true}};
    // The reach of 2 units includes its edge: 2.0 snaps and 2.01 does not. A hero who has snapped
    // is a child of the floor, while one at the start point has no parent.
    for (auto& c : cases) {
        BattlefieldTest b(OneTower(10, Foe(500)));
        Vector2 target(b.pointOf(1, 0)->transform.position());
        // Right of the point, away from every other point.
        b.DragHeroTo(target + Vector2(c.dx, 0.0f));
        if (c.snaps) {
            ASSERT_NE(b.field.hero->transform.parent(), nullptr) << c.dx;
            EXPECT_EQ(b.field.hero->transform.parent()->gameObject(), b.floor(1, 0)) << c.dx;
        } else {
            EXPECT_NEAR(b.heroAt().x, kStartPointX, 1e-4) << "back where he last stood";
            EXPECT_EQ(b.field.hero->transform.parent(), nullptr);
        }
    }

    BattlefieldTest b(OneTower(10, Foe(500)));
    auto* snap = FindObjectOfType<SnapController>();
    Vector2 start(snap->points[0]->transform.position());
    Vector2 home(b.pointOf(0, 0)->transform.position());
    // Both points are equally far from here, so the order of the list decides, and points[0] is
    // the start point. Reordering the list would change where such a drop lands.
    b.DragHeroTo((start + home) * 0.5f);  // exactly between the start point and the hero's tower
    EXPECT_NEAR(b.heroAt().x, start.x, 1e-4) << "the start point comes first";
}

TEST(DragAndDrop, AClosedFloorSendsTheHeroToTheStartAndAClosedTowerRefuses) {
    BattlefieldTest b(R"({"playerHP": 10, "towers": [ {"player": true, "floorsList": [ {} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":50,"enemiesPrefab":"Baby"}]} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":2,"enemiesPrefab":"Baby"}]} ]} ]})");
    EXPECT_FALSE(b.pointOf(2, 0)->activeSelf()) << "closed while tower 1 has an enemy";
    b.DropOn(0, 0);
    // The refused drop is expected to bring the hero back here, in his own tower, so the place is
    // read after the first drop and before the next.
    Vector2 home = b.heroAt();
    b.floor(1, 0)->SetActive(false);
    b.DragHeroTo(Vector2(b.pointOf(1, 0)->transform.position()) + Vector2(0.5f, 0.0f));
    // The point of an inactive floor is dropped from the candidates, so this is out of reach.
    EXPECT_NEAR(b.heroAt().x, home.x, 1e-4);
}

// A tower that takes no drop yet shows it: its rooms are dimmed until the tower before it is
// cleared, and lit again then.
TEST(DragAndDrop, TheRoomsOfATowerNotOpenYetAreDimmedUntilItOpens) {
    BattlefieldTest b(R"({"playerHP": 10, "towers": [ {"player": true, "floorsList": [ {} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":5,"enemiesPrefab":"Baby"}]} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":2,"enemiesPrefab":"Baby"}]}, {"ListEnemy":[{"HP":1,"enemiesPrefab":"Baby"}]} ]} ]})");
    auto tint = [&](int t, int f) { return b.floor(t, f)->GetComponent<SpriteRenderer>()->color; };
    b.w->Step();
    EXPECT_EQ(tint(1, 0), Color(1.0f));
    EXPECT_EQ(tint(2, 0), SnapController::kClosedTint);
    EXPECT_EQ(tint(2, 1), SnapController::kClosedTint);
    b.DropOn(1, 0);
    // The hero stays on tower 1 throughout, so it is the death of its last enemy, not his leaving,
    // that opens tower 2 and lights both of its rooms.
    b.w->RunFor(3.0);
    ASSERT_TRUE(b.pointOf(2, 0)->activeSelf()) << "open once tower 1 is cleared";
    EXPECT_EQ(tint(2, 0), Color(1.0f));
    EXPECT_EQ(tint(2, 1), Color(1.0f));
}

// A drop the game does not take, and a press on the hero while he fights, are answered by a
// short shake; a drop it takes is not. The shake turns him and leaves him where he is.
TEST(DragAndDrop, ARefusedDropOrAPressDuringAFightShakesTheHero) {
    const std::string level = R"({"playerHP": 10, "towers": [ {"player": true, "floorsList": [ {} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":5,"enemiesPrefab":"Baby"}]}, {"ListEnemy":[{"HP":500,"enemiesPrefab":"Baby"}]} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":2,"enemiesPrefab":"Baby"}]} ]} ]})";
    struct Case {
        const char* what;
        std::function<void(BattlefieldTest&)> act;
        bool shakes;
    };
    const Case cases[] = {
        {"on a floor of a tower not open yet", [](BattlefieldTest& b) { b.DropOn(2, 0); }, true},
        {"far from every floor", [](BattlefieldTest& b) { b.DragHeroTo(b.heroAt() + Vector2(0.0f, 40.0f)); },
         true},
        {"on an open floor", [](BattlefieldTest& b) { b.DropOn(1, 0); }, false},
        {"a press on him while he fights",
         [](BattlefieldTest& b) {
             b.DropOn(1, 0);
             b.w->RunFor(0.3);
             // These asserts leave the lambda and not the test. The second one makes sure no shake
             // was running before the press, so the one found afterwards comes from it.
             ASSERT_TRUE(b.pc().isAttacking);
             auto* shake = b.field.hero->GetComponent<RefusalShake>();
             ASSERT_FALSE(shake->playing());
             // Start and end of the drag are the same spot, which makes it a press without
             // movement.
             b.w.Drag(b.heroAt() + Vector2(0.0f, 0.6f), b.heroAt() + Vector2(0.0f, 0.6f), 0.02);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BattlefieldTest b(level);
        b.w->Step();
        c.act(b);
        auto* shake = b.field.hero->GetComponent<RefusalShake>();
        ASSERT_NE(shake, nullptr) << "the hero carries his shake";
        EXPECT_EQ(shake->playing(), c.shakes);
        if (!c.shakes)
            continue;
        const Vector2 at = b.heroAt();
        float widest = 0.0f;
        // The angle swings through zero, so a single frame could catch him upright in the middle
        // of a shake. The widest turn over ten frames, to either side, is compared instead.
        for (int i = 0; i < 10; ++i) {
            b.w->Step();
            widest = std::max(widest, std::fabs(b.field.hero->transform.localEulerAngles.z));
        }
        EXPECT_GT(widest, 2.0f) << "seen to turn";
        // A full duration on top of the ten frames is past the end, and the angle must then be
        // exactly 0, not nearly.
        b.w->RunFor(RefusalShake::kDuration);
        EXPECT_FALSE(shake->playing());
        EXPECT_EQ(b.field.hero->transform.localEulerAngles.z, 0.0f) << "upright again";
        // The fight row is picked out by the word "fights" in its description, so rewording that
        // text changes what is checked. The position is not compared there.
        if (std::string(c.what).find("fights") == std::string::npos) {
            EXPECT_EQ(b.heroAt(), at) << "turned, never moved";
        }
    }
}

TEST(DragAndDrop, WithTwoOrMoreChestsADropStartsTheChestRunButNotOnTheStartPoint) {
    BattlefieldTest b(OneTower(10, R"({"levelBonusChest": true}, )" + Foe(500)));
    b.DropOn(1, 0);
    float pointX = b.pointOf(1, 0)->transform.position().x;
    EXPECT_TRUE(b.pc().isSlap);
    // The run goes 1 unit right of the drop point and back. At 0.95 s he is almost at the far end,
    // and at 1.55 s the flag is down and he is back.
    b.w->RunFor(0.95);  // the run out takes 1 s
    EXPECT_NEAR(b.heroAt().x, pointX + 1.0f, 0.05f) << "out to the last chest";
    b.w->RunFor(0.6);
    EXPECT_FALSE(b.pc().isSlap);
    EXPECT_NEAR(b.heroAt().x, pointX, 0.05f) << "and back";

    b.DragHeroTo({kStartPointX, -1.05f});
    EXPECT_FALSE(b.pc().isSlap) << "the start point starts no run";
}

TEST(Hero, TheDeathSoundPlaysOnceAndOnlyWithEffectsOn) {
    for (int muted : {0, 1}) {
        BattlefieldTest b(OneTower(10, Foe(10) + "," + Foe(500)));
        // The setting is written once the battle exists and before the drop that kills: 10 against
        // 10 is lost by the hero.
        PlayerPrefs::SetInt("sfxmuted", muted);
        b.DropOn(1, 0);
        b.w->RunFor(2.0);
        int deaths = 0;
        // The second round expects 0 although the first logged a death, so the log has to start
        // empty with each battle.
        for (auto& e : AudioSource::Log()) deaths += e.clip == "die" ? 1 : 0;
        EXPECT_EQ(deaths, muted ? 0 : 1) << "sfxmuted " << muted;
    }
}

TEST(Chests, EachPaysTwentyCoinsOnceAndTheBalanceStopsAtItsLimit) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        // Three chests at 20 pay 60. From kMax - 50 that would be 10 too many, so the balance
        // stops at kMax instead of wrapping into the negative.
        int32_t before, after;
    } cases[] = {{0, 60}, {kMax - 50, kMax}, {kMax, kMax}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.before);
        BattlefieldTest b(OneTower(10, R"({"levelBonusChest": true}, )" + Foe(500)));
        auto wallet = economy_test::MakeWallet();
        b.w->Step();
        wallet.wallet->Coins = c.before;
        // The chests are pointed at the test's own wallet before the drop, since that is where the
        // payment is read.
        for (Chest* chest : FindObjectsOfType<Chest>()) chest->gameManager = wallet.wallet;
        b.DropOn(1, 0);  // the chest run opens all three
        b.w->RunFor(1.6);
        EXPECT_EQ(wallet.wallet->Coins, c.after);
        // The player file is searched as text, which shows that the balance was written out and
        // not just held in memory.
        EXPECT_NE(economy_test::PlayerFile().find("\"coin\":" + std::to_string(c.after)), std::string::npos)
            << "saved as paid";
    }
}

// A bonus room with a guard: the guard and the three stand apart, and the drop that meets the
// guard opens all three, whether chests or princesses.
TEST(Chests, BesideAGuardTheThreeStandApartAndOneDropOpensThemAll) {
    for (const char* bonus : {"levelBonusChest", "levelBonusPrincess"}) {
        SCOPED_TRACE(bonus);
        BattlefieldTest b(OneTower(10, std::string(R"({"ListEnemy":[{"HP":5,"enemiesPrefab":"Baby"}], ")") +
                                           bonus + R"(": true}, )" + Foe(500)));
        b.w->Step(2);
        Transform& room = b.floor(1, 0)->transform;
        // The five children are the drop point at index 0, the guard and the three bonus figures.
        // The pairs below start at 1 to leave the drop point out.
        ASSERT_EQ(room.childCount(), 5);
        for (int i = 1; i < 5; ++i)
            for (int j = i + 1; j < 5; ++j)
                EXPECT_GT(glm::length(Vector2(room.GetChild(i)->position() - room.GetChild(j)->position())),
                          0.4f)
                    << "children " << i << " and " << j << " stand in one spot";
        b.DropOn(1, 0);
        b.w->RunFor(1.8);  // before the win takes the level away
        EXPECT_FLOAT_EQ(b.hero().maxHp, 15.0f) << "the guard is beaten";
        int opened = 0;
        for (Chest* chest : FindObjectsOfType<Chest>()) opened += chest->opened;
        EXPECT_EQ(opened, 3);
    }
}

TEST(DragAndDrop, AReleaseInEmptySkyPutsTheHeroBackOnTheFloorHeLastStoodOn) {
    // He has beaten the floor's enemy and is carried off: let go far from every point, he is back
    // on that floor, standing in it, and the floor stays where it is instead of moving away.
    BattlefieldTest b(OneTower(10, Foe(3) + "," + Foe(500)));
    b.DropOn(1, 0);
    b.w->RunFor(2.0);
    GameObject* floor = b.floor(1, 0);
    b.DragHeroTo(b.heroAt() + Vector2(0.0f, 40.0f));
    // This is as long as other tests wait for an emptied floor to move over. If the hero were not
    // put back on it first, the floor would be gone by now.
    b.w->RunFor(1.0);
    ASSERT_NE(b.field.hero->transform.parent(), nullptr) << "left in the air";
    EXPECT_EQ(b.field.hero->transform.parent()->gameObject(), floor);
    EXPECT_EQ(floor->transform.parent(), &b.tower(1)->transform()) << "the floor did not move over";
    Vector2 point(floor->GetComponent<Floor>()->point->transform.position());
    EXPECT_NEAR(b.heroAt().x, point.x, 1e-4);
    EXPECT_NEAR(b.heroAt().y, point.y, 1e-4);
}
