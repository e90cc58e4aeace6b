/*
 * Checks the battle cameras in three respects: their zoom on different screens, the pan across a
 * wide map at the start, and the lift in stacked levels. The two helpers write the level as JSON,
 * BattlefieldTest builds it, and the tests then change the BattleController directly and run the
 * world's time. The hero's own tower counts too, so a level with n enemy towers has n + 1.
 */
#include <gtest/gtest.h>

#include "game/match/BattleController.h"
#include "platform/Camera.h"
#include "tests/common/BattlefieldFixture.h"
#include "tests/common/LevelJson.h"

namespace {

// The enemies have 500 HP against a hero of 10, and no test here fights them; the towers only give
// the map its width.
std::string SideBySide(int enemyTowers) {
    std::string towers;
    for (int i = 0; i < enemyTowers; ++i)
        towers += std::string(i ? "," : "") +
                  R"({"floorsList": [ {"ListEnemy":[{"HP":500,"enemiesPrefab":"Baby"}]} ]})";
    return level_json::Level(10, towers);
}

std::string Stacked(int rows) {
    std::string towers;
    for (int i = 0; i < rows; ++i)
        towers += std::string(i ? "," : "") + R"({"floorsList": [ {"ListEnemy":[{"HP":)" +
                  std::to_string(i == 3 ? 1 : 500) + R"(,"enemiesPrefab":"Baby"}]}, {} ]})";
    return level_json::Level(10, towers, R"(, "canDestroy": false)", 2);
}

}  // namespace

// The zoom follows the shape of the 9:16 view the camera keeps whole on any screen: a taller or
// wider screen shows more around that view at the same scale instead of zooming out as well.
TEST(CameraDirection, TowerCamerasFollowTheShapeOfTheViewTheyKeepWhole) {
    // One screen of exactly 9:16, one taller and one wider. All must give the same size of 10.
    struct Case {
        int w, h;
        float size;
    } cases[] = {{1080, 1920, 10}, {1080, 2340, 10}, {1440, 1080, 10}};
    for (auto& c : cases) {
        BattlefieldTest b(SideBySide(1), WorldOptions{.screenWidth = c.w, .screenHeight = c.h});
        b.w->Step();
        for (auto& cam : FindObjectOfType<BattleController>()->tCam)
            EXPECT_FLOAT_EQ(cam->GetComponent<VirtualCamera>()->orthographicSize, c.size)
                << c.w << "x" << c.h;
    }
}

TEST(CameraDirection, OnlyLevelsOfMoreThanTwoTowersReviewTheMapAndTheInterfaceStaysUp) {
    for (int enemyTowers : {1, 2}) {
        BattlefieldTest b(SideBySide(enemyTowers));
        auto* match = FindObjectOfType<BattleController>();
        match->canvas = GameObject::Create("Canvas");
        Transform& first = match->tCam.front()->transform;
        // Remembered before start is raised, since the review moves this camera and must bring it
        // back here.
        const float home = first.position().x;
        // Raised by hand to ask for the review. Starting one lowers it again, so its value after a
        // step tells whether a review took place.
        match->start = true;
        b.w->Step();
        if (enemyTowers == 1) {
            EXPECT_TRUE(match->start) << "two towers: no review, start stays raised";
            EXPECT_TRUE(match->canvas->activeSelf());
            continue;
        }
        EXPECT_FALSE(match->start);
        EXPECT_TRUE(match->canvas->activeSelf()) << "kept up during the review";
        // Stops just short of the full second, near the far end of the pan, hence the wide
        // tolerance of 0.1. The next 0.7 s must complete the way back.
        b.w->RunFor(0.95);  // out in 1 s
        EXPECT_NEAR(first.position().x, match->tCam.back()->transform.position().x, 0.1f)
            << "out to the last tower";
        b.w->RunFor(0.7);
        EXPECT_NEAR(first.position().x, home, 1e-3) << "and back";
        EXPECT_TRUE(match->canvas->activeSelf());
    }
}

TEST(CameraDirection, StackedLevelsLiftTheCameraOnceWhenTheFourthRowIsCleared) {
    BattlefieldTest b(Stacked(3));  // hero's row plus three: four towers, no review
    auto* match = FindObjectOfType<BattleController>();
    GameObject* camObject = GameObject::Create("StackCam");
    match->cam = camObject->AddComponent<VirtualCamera>();
    const float y = camObject->transform.position().y;
    // Index 3 is the fourth row because the hero's row is index 0.
    Tower* fourth = match->tower[3]->GetComponent<Tower>();
    ASSERT_EQ(fourth->enemy.size(), 1u);
    // Removes the enemy without a fight, so clearing the row is the only thing that can set off
    // the lift.
    Destroy(fourth->enemy.front().get());
    b.w->RunFor(2.0);
    EXPECT_NEAR(camObject->transform.position().y, y + 3.0f, 1e-3);
    EXPECT_FALSE(match->camCanMove);
    // The row is still empty during this second wait, so without camCanMove having been lowered
    // the camera could rise another 3 units.
    b.w->RunFor(2.0);
    EXPECT_NEAR(camObject->transform.position().y, y + 3.0f, 1e-3) << "once per level";
}
