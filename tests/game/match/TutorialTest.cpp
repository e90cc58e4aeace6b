/*
 * Steps a small world frame by frame and checks when the tutorial hand shows, where its stroke
 * begins and ends, and when it goes away for good. A fixture test writes the level index to the
 * preferences, loads a scene whose builder fills the Field, then places the hero and sets the
 * controller's flags by hand before the Step whose result it reads. The stroke's pose is checked
 * apart from that, as a function of time and stroke vector with no world behind it. The last test
 * loads the real playing scene and holds it to the same rule for the start point as the hand-built
 * field.
 */
#include "game/match/TutorialController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "game/match/BattleController.h"
#include "game/match/PlayerController.h"
#include "platform/PlayerPrefs.h"
#include "tests/common/TestWorld.h"

namespace {

// A stand-in field: a level root holding the hero's tower with one floor and an enemy tower with
// three, each floor its drop point (child 0) and, on the enemy tower, one occupant counted as an
// enemy; the match controller and the hero's presentation switched off so that only the
// tutorial acts, and the flags set by hand. The hero starts on the start point, on no floor.
struct Field {
    // Index 0 is the hero's tower, 1 the enemy's. The hero's tower has one floor, so floors[0][1]
    // and floors[0][2] stay null.
    GameObject* towers[2] = {};
    GameObject* floors[2][3] = {};
    GameObject* occupants[3] = {};
    GameObject* hero = nullptr;
    PlayerController* pc = nullptr;
    TutorialController* tutorial = nullptr;
    GameObject* hand = nullptr;
    Animator* anim = nullptr;

    void Build() {
        auto* match = GameObject::Create("GameController")->AddComponent<BattleController>();
        match->SetEnabled(false);
        GameObject* level = GameObject::Create("Level");
        // The last test finds the shipped level by this same tag.
        level->tag = "LevelPrefab";
        for (int t = 0; t < 2; ++t) {
            towers[t] = GameObject::Create("Tower" + std::to_string(t));
            towers[t]->transform.SetParent(&level->transform, false);
            towers[t]->transform.localPosition = {t * 4.0f, 0.0f, 0.0f};
            auto* tower = towers[t]->AddComponent<Tower>();
            for (int f = 0; f < (t == 0 ? 1 : 3); ++f) {
                floors[t][f] = GameObject::Create("Floor" + std::to_string(f));
                floors[t][f]->transform.SetParent(&towers[t]->transform, false);
                // Towers stand 4 apart and floors 2.2 apart, so the third enemy floor is at (4,
                // 4.4) and its drop point, half a unit to the left, at (3.5, 4.4).
                floors[t][f]->transform.localPosition = {0.0f, f * 2.2f, 0.0f};
                tower->floor.emplace_back(floors[t][f]);
                GameObject* point = GameObject::Create("Point");
                // The point has to be attached before the occupant: Stand and PointOf take child 0
                // for the drop point.
                point->transform.SetParent(&floors[t][f]->transform, false);
                point->transform.localPosition = {-0.5f, 0.0f, 0.0f};
                if (t == 1) {
                    occupants[f] = GameObject::Create("Occupant");
                    occupants[f]->transform.SetParent(&floors[t][f]->transform, false);
                    match->enemy.emplace_back(occupants[f]);
                }
            }
            match->tower.emplace_back(towers[t]);
        }
        hero = GameObject::Create("Hero");
        hero->transform.localPosition = {-3.0f, 0.0f, 0.0f};
        pc = hero->AddComponent<PlayerController>();
        pc->SetEnabled(false);
        auto* player = hero->AddComponent<Player>();
        player->maxHp = 10.0f;

        GameObject* object = GameObject::Create("Tutorial");
        hand = GameObject::Create("Hand");
        hand->transform.SetParent(&object->transform, false);
        hand->AddComponent<SpriteRenderer>()->sprite = "tutorial_hand";
        anim = hand->AddComponent<Animator>();
        tutorial = object->AddComponent<TutorialController>();
        // Linked inside the scene builder, so the references are in place before a test takes its
        // first Step.
        tutorial->hand = hand;
        tutorial->bt = match;
        tutorial->pc = pc;
    }
    // On a floor's drop point, as a drop leaves him; none: lifted off.
    void Stand(GameObject* floor) {
        // With no floor given he is only detached. A test that needs him on the start point sets
        // that position itself afterwards.
        hero->transform.SetParent(nullptr);
        if (floor) {
            hero->transform.SetPosition(floor->transform.GetChild(0)->position());
            hero->transform.SetParent(&floor->transform);
        }
    }
    // Where a stroke to an empty floor must end. The grip offset is added here just as it is to
    // the hero's position, so both ends of a stroke are measured at the same spot on him.
    Vector3 PointOf(GameObject* floor) const {
        return floor->transform.GetChild(0)->position() + PlayView::Grip();
    }
};

class TutorialTest : public ::testing::Test {
protected:
    TestWorld w;
    Field field;

    // The level index must be stored before the scene loads, because whether the tutorial is
    // active is already checked right after loading, before any Step. The builder fills `field`
    // during the load, so its pointers belong to the scene loaded last.
    void Load(int level) {
        PlayerPrefs::SetInt("Level", level);
        w->AddScene("Tutorial field", [this] { field.Build(); });
        w->LoadSceneNow("Tutorial field");
    }
};

TEST_F(TutorialTest, TheFirstTwoLevelsAndTheFirstSharedFloorLevelsHaveTheHand) {
    struct Case {
        int index;  // "Level"
        bool active;
    };
    // Indices 2, 4 and 7 are the neighbours just outside the two active ranges, 0 to 1 and 5 to 6,
    // so a range that is off by one at those edges fails.
    for (Case c : {Case{0, true}, {1, true}, {2, false}, {4, false}, {5, true}, {6, true}, {7, false}}) {
        SCOPED_TRACE(c.index);
        // Forgets the pointers into the previous case's scene before the builder sets them again.
        field = {};
        Load(c.index);
        EXPECT_EQ(field.tutorial->gameObject()->activeSelf(), c.active);
        // The stored index counts from 0 and lv from 1: index 5 gives lv 6.
        EXPECT_EQ(field.tutorial->lv, c.index + 1);
        w->Step();
        EXPECT_EQ(field.tutorial->gameObject()->activeSelf(), c.active) << "and it stays that way";
    }
}

TEST_F(TutorialTest, OnASharedFloorLevelTheHandShowsOnlyTheSecondDropOnTheSameFloor) {
    // The constants count levels from 1 and the preference from 0, hence the minus one.
    Load(TutorialController::kSharedFloorLevels[0] - 1);
    w->Step();
    EXPECT_FALSE(field.hand->activeSelf()) << "nothing at the start point";
    field.Stand(field.floors[1][0]);
    w->Step();
    ASSERT_TRUE(field.hand->activeSelf()) << "beside the floor's next occupant";
    // He already stands on the drop point, so the stroke ends on the occupant instead: from x 3.5
    // to x 4, before the grip is added to both.
    EXPECT_EQ(field.tutorial->stroke()->to, field.occupants[0]->transform.position() + PlayView::Grip());
    Destroy(field.occupants[0]);
    // A destroyed object goes at the end of a frame, so the first step may still find the occupant
    // there; the second sees the floor without it.
    w->Step(2);
    EXPECT_FALSE(field.hand->activeSelf()) << "alone on the floor: the way on is his to find";
}

TEST_F(TutorialTest, HandCarriesTheHeroWhereHeShouldGoNextWithTheVariantForTheSecondEnemyFloor) {
    Load(0);
    w->Step();
    EXPECT_EQ(field.tutorial->a, field.towers[0]->transform.position());

    struct Case {
        const char* where;
        int floor;          // enemy floor he stands on; -1: the start point
        bool occupantLeft;  // the floor's occupant is still there beside him
        int shownFloor;     // the enemy floor the stroke ends on
        bool moveY;
    };
    // The order matters: all cases share one field and a destroyed occupant stays gone. The second
    // case needs the first floor's occupant, which the third removes.
    const Case cases[] = {
        {"start point, before the first drop", -1, false, 0, false},
        {"first enemy floor beside its occupant: drop again here", 0, true, 0, false},
        {"first enemy floor alone", 0, false, 1, false},
        {"second enemy floor alone: up to the third", 1, false, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        if (c.floor >= 0 && !c.occupantLeft && field.occupants[c.floor]) {
            Destroy(field.occupants[c.floor]);
            // Lets the removal take effect, so that the step measured below finds the floor empty.
            w->Step();
        }
        // Set to the opposite of what is expected, so the check below passes only if the tutorial
        // wrote the value in this step.
        field.anim->SetBool("MoveY", !c.moveY);
        field.Stand(c.floor < 0 ? nullptr : field.floors[1][c.floor]);
        if (c.floor < 0)
            field.hero->transform.SetPosition({-3.0f, 0.0f, 0.0f});
        w->Step();
        ASSERT_TRUE(field.hand->activeSelf());
        ASSERT_TRUE(field.tutorial->stroke().has_value());
        const auto& stroke = *field.tutorial->stroke();
        EXPECT_EQ(stroke.from, field.hero->transform.position() + PlayView::Grip());
        EXPECT_EQ(stroke.to, c.occupantLeft
                                 ? field.occupants[c.shownFloor]->transform.position() + PlayView::Grip()
                                 : field.PointOf(field.floors[1][c.shownFloor]));
        EXPECT_EQ(field.anim->GetBool("MoveY"), c.moveY);

        // Over one stroke the fingertip starts on the hero, reaches the floor and comes back.
        bool leftHim = false, reached = false;
        for (float t = 0; t < TutorialController::kHintPeriod; t += 0.05f) {
            w->RunFor(0.05);
            Vector3 tip = field.hand->transform.position();
            float fromHero = glm::length(tip - stroke.from), toFloor = glm::length(tip - stroke.to);
            // Measured against the stroke's own length, since that varies by case: the first
            // stroke is 6.5 long and must get 3.25 away from him, the second is 0.5 long and must
            // get 0.25 away.
            leftHim = leftHim || fromHero > 0.5f * glm::length(stroke.to - stroke.from);
            reached = reached || toFloor < 0.05f;
        }
        EXPECT_TRUE(leftHim) << "the hand moves";
        EXPECT_TRUE(reached) << "the hand lets go on the floor it shows";
    }
}

TEST(TutorialPose, AStrokePressesCarriesLetsGoAndFades) {
    const Vector3 across{4.0f, 0.0f, 0.0f};
    // PoseAt gives the hand's offset from the start of the stroke, with its scale and alpha. Over
    // a stroke of 4 units it is pressed at 0.29, under way at 0.75 and exactly at the end by 1.3.
    auto at = [&](float t) { return TutorialController::PoseAt(t, across); };
    EXPECT_EQ(at(0.0f).offset, Vector3(0.0f));
    EXPECT_LT(at(0.29f).scale, 0.9f) << "pressed on the hero";
    EXPECT_GT(at(0.75f).offset.x, 0.5f);
    EXPECT_LT(at(0.75f).offset.x, 3.5f);
    EXPECT_EQ(at(1.3f).offset, across);
    // Faded out just before the period ends, so the jump back to the start is not seen.
    EXPECT_NEAR(at(TutorialController::kHintPeriod - 0.01f).alpha, 0.0f, 0.01f);
    EXPECT_EQ(at(TutorialController::kHintPeriod + 0.1f).offset, at(0.1f).offset) << "it repeats";
    // In place: up and back down onto the same spot.
    auto lift = TutorialController::PoseAt(0.75f, Vector3(0.0f));
    // A stroke of no length would leave the hand still, so it rises instead; the same two moments
    // as above catch it in the air and landed.
    EXPECT_GT(lift.offset.y, 1.0f);
    EXPECT_EQ(TutorialController::PoseAt(1.3f, Vector3(0.0f)).offset, Vector3(0.0f));
}

TEST_F(TutorialTest, HandHidesWhileTheHeroIsHeldOrFightingAndTheTutorialEndsWithTheWin) {
    Load(1);
    w->Step();
    ASSERT_TRUE(field.hand->activeSelf());

    // The player controller is switched off in the field, so these flags hold whatever the test
    // gives them until it changes them.
    field.pc->isDrag = true;
    field.Stand(nullptr);  // lifted off the start point
    w->Step();
    EXPECT_FALSE(field.hand->activeSelf());

    // Dropped on the first enemy floor: fighting, then alone and idle there.
    field.pc->isDrag = false;
    field.Stand(field.floors[1][0]);
    // Same floor and same occupant as in the check after this one; the attack flag alone accounts
    // for the hand being hidden.
    field.pc->isAttacking = true;
    w->Step();
    EXPECT_FALSE(field.hand->activeSelf());
    field.pc->isAttacking = false;
    w->Step();
    EXPECT_TRUE(field.hand->activeSelf()) << "idle beside the floor's next occupant";
    // The tutorial object itself sits at the start of the stroke, with the hand as its child.
    EXPECT_EQ(field.tutorial->transform().position(), field.hero->transform.position() + PlayView::Grip());

    field.pc->isWinning = true;
    w->Step();
    EXPECT_FALSE(field.tutorial->gameObject()->activeSelf());
    // With the flag cleared the condition for ending is gone, so ten more frames show that the
    // tutorial does not switch itself back on.
    field.pc->isWinning = false;
    w->Step(10);
    EXPECT_FALSE(field.tutorial->gameObject()->activeSelf()) << "off for good";
}

// The shipped first level: before the first drag the hero stands on the start point, on no floor,
// and the hand shows the way to the first enemy floor.
TEST(TutorialScene, FirstLevelShowsTheHandBeforeTheFirstDrag) {
    TestWorld w;
    PlayerPrefs::SetInt("Level", 0);
    w->LoadSceneNow("Playing Scene");
    w->RunFor(1.0);
    auto* tutorial = FindObjectOfType<TutorialController>();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(tutorial->hand);
    // Unlike activeSelf, this also fails if the tutorial object above the hand is switched off.
    EXPECT_TRUE(tutorial->hand->activeInHierarchy());
    ASSERT_TRUE(tutorial->stroke().has_value());
    EXPECT_EQ(tutorial->stroke()->from, Player::Instance->transform().position() + PlayView::Grip());
    auto* second =
        GameObject::FindWithTag("LevelPrefab")->transform.GetChild(1)->gameObject()->GetComponent<Tower>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(tutorial->stroke()->to, second->floor[0]->transform.GetChild(0)->position() + PlayView::Grip());
}

}  // namespace
