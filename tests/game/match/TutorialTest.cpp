/*
 * Checks when the tutorial's hand is shown, where it stands and which hint it gives. Field builds
 * two towers and a hero as a scene, and TutorialTest stores the level number before loading that
 * scene. The tests then move the hero between floors and set the controller's flags by hand,
 * stepping a frame before they read the hand, its animator and the tutorial object.
 */
#include "game/match/TutorialController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/match/BattleController.h"
#include "game/match/PlayerController.h"
#include "platform/PlayerPrefs.h"
#include "tests/common/TestWorld.h"

namespace {

// A stand-in field: the hero's tower with one floor and an enemy tower with three, the match
// controller and the hero's presentation switched off so that only the tutorial acts, and the
// flags set by hand.
struct Field {
    GameObject* towers[2] = {};
    // The hero's tower has just one floor, so floors[0][1] and floors[0][2] stay null.
    GameObject* floors[2][3] = {};
    GameObject* hero = nullptr;
    PlayerController* pc = nullptr;
    TutorialController* tutorial = nullptr;
    GameObject* hand = nullptr;
    Animator* anim = nullptr;

    void Build() {
        auto* match = GameObject::Create("GameController")->AddComponent<BattleController>();
        match->SetEnabled(false);
        for (int t = 0; t < 2; ++t) {
            towers[t] = GameObject::Create("Tower" + std::to_string(t));
            // Towers stand 4 apart and floors 2.2, so every floor has a position of its own:
            // floors[1][1] is at (4, 2.2). Comparing positions therefore tells which floor the
            // hand is on.
            towers[t]->transform.localPosition = {t * 4.0f, 0.0f, 0.0f};
            for (int f = 0; f < (t == 0 ? 1 : 3); ++f) {
                floors[t][f] = GameObject::Create("Floor" + std::to_string(f));
                floors[t][f]->transform.SetParent(&towers[t]->transform, false);
                floors[t][f]->transform.localPosition = {0.0f, f * 2.2f, 0.0f};
                // Each floor holds one occupant (or, on the hero's tower, the start mark).
                GameObject::Create("Occupant")->transform.SetParent(&floors[t][f]->transform, false);
            }
            match->tower.emplace_back(towers[t]);
        }
        hero = GameObject::Create("Hero");
        pc = hero->AddComponent<PlayerController>();
        pc->SetEnabled(false);
        Stand(floors[0][0]);

        GameObject* object = GameObject::Create("Tutorial");
        hand = GameObject::Create("Hand");
        hand->transform.SetParent(&object->transform, false);
        anim = hand->AddComponent<Animator>();
        tutorial = object->AddComponent<TutorialController>();
        tutorial->hand = hand;
        tutorial->bt = match;
        tutorial->pc = pc;
    }
    // The hero becomes a further child of the floor, which then has two children when he is alone
    // with its occupant. Null takes him off all floors.
    void Stand(GameObject* floor) {
        hero->transform.SetParent(floor ? &floor->transform : nullptr, false);
        hero->transform.localPosition = Vector3(0.0f);
    }
};

class TutorialTest : public ::testing::Test {
protected:
    TestWorld w;
    Field field;

    void Load(int level) {
        // Has to come before the load: the tutorial has read the level by the time LoadSceneNow
        // returns.
        PlayerPrefs::SetInt("Level", level);
        w->AddScene("Tutorial field", [this] { field.Build(); });
        w->LoadSceneNow("Tutorial field");
    }
};

TEST_F(TutorialTest, OnlyTheFirstTwoLevelsHaveTheHand) {
    // The limit lies between 1 and 2: stored levels 0 and 1 give lv 1 and 2 with the hand, while 2
    // gives lv 3 without it.
    for (int level : {0, 1, 2, 7}) {
        SCOPED_TRACE(level);
        // Drops the pointers into the scene of the previous round before Build fills them again.
        field = {};
        Load(level);
        EXPECT_EQ(field.tutorial->gameObject()->activeSelf(), level < 2);
        EXPECT_EQ(field.tutorial->lv, level + 1);
        w->Step();
        EXPECT_EQ(field.tutorial->gameObject()->activeSelf(), level < 2) << "and it stays that way";
    }
}

TEST_F(TutorialTest, HandPointsAtTheHeroAloneOnAFloorWithTheVariantForTheSecondEnemyFloor) {
    Load(0);
    w->Step();
    EXPECT_EQ(field.tutorial->a, field.towers[0]->transform.position());

    struct Case {
        const char* where;
        int tower, floor;
        int extraOnFloor;  // occupants added beside the one already there
        bool shown, moveY;
    };
    // Alone means a count of 2, the occupant and the hero; the added one in the last case makes it
    // 3 and hides the hand.
    const Case cases[] = {
        {"hero's tower", 0, 0, 0, true, false},
        {"first enemy floor", 1, 0, 0, true, false},
        {"second enemy floor", 1, 1, 0, true, true},
        {"third enemy floor", 1, 2, 0, true, false},
        {"second enemy floor, not alone", 1, 1, 1, false, false},
    };
    std::vector<GameObject*> extras;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        GameObject* floor = field.floors[c.tower][c.floor];
        for (int i = 0; i < c.extraOnFloor; ++i) {
            extras.push_back(GameObject::Create("Extra"));
            extras.back()->transform.SetParent(&floor->transform);
        }
        // Starts from the opposite value, so the expected one can only come from what the tutorial
        // sets in this frame.
        field.anim->SetBool("MoveY", !c.moveY);
        field.Stand(floor);
        w->Step();
        EXPECT_EQ(field.hand->activeSelf(), c.shown);
        EXPECT_EQ(field.tutorial->count, floor->transform.childCount());
        if (c.shown) {
            EXPECT_EQ(field.tutorial->transform().position(), floor->transform.position());
            EXPECT_EQ(field.anim->GetBool("MoveY"), c.moveY);
        }
    }

    // With only two floors left on the first enemy tower, its second floor gets the plain hint.
    for (GameObject* extra : extras) Destroy(extra);
    field.Stand(field.floors[1][1]);
    Destroy(field.floors[1][2]);
    // Destroyed objects go at the end of a frame, so it takes a second one for the tutorial to see
    // two floors and no extras.
    w->Step(2);
    ASSERT_EQ(field.towers[1]->transform.childCount(), 2);
    EXPECT_TRUE(field.hand->activeSelf());
    EXPECT_FALSE(field.anim->GetBool("MoveY"));
}

TEST_F(TutorialTest, HandHidesWhileTheHeroIsHeldOrFightingAndTheTutorialEndsWithTheWin) {
    Load(1);
    w->Step();
    ASSERT_TRUE(field.hand->activeSelf());

    // The hero is still a child of his floor here, so it is the flag alone that hides the hand.
    field.pc->isDrag = true;
    w->Step();
    EXPECT_FALSE(field.hand->activeSelf());
    field.Stand(nullptr);  // lifted off the floor
    w->Step();
    EXPECT_FALSE(field.hand->activeSelf());

    // Dropped on the first enemy floor: fighting, then alone and idle there.
    field.pc->isDrag = false;
    field.Stand(field.floors[1][0]);
    // The floor's count would allow the hand; fighting is what keeps it away until the flag is
    // cleared.
    field.pc->isAttacking = true;
    w->Step();
    EXPECT_FALSE(field.hand->activeSelf());
    field.pc->isAttacking = false;
    w->Step();
    EXPECT_TRUE(field.hand->activeSelf());
    EXPECT_EQ(field.tutorial->transform().position(), field.floors[1][0]->transform.position());

    field.pc->isWinning = true;
    w->Step();
    EXPECT_FALSE(field.tutorial->gameObject()->activeSelf());
    // The win switched off the tutorial object itself and not just the hand, so taking the flag
    // back does not revive it.
    field.pc->isWinning = false;
    w->Step(10);
    EXPECT_FALSE(field.tutorial->gameObject()->activeSelf()) << "off for good";
}

}  // namespace
