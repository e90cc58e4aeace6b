#include <gtest/gtest.h>

#include "game/battlefield/Enemy.h"
#include "game/battlefield/RoomLabels.h"
#include "game/match/FallenLabel.h"
#include "platform/Render.h"
#include "tests/common/BattlefieldFixture.h"

namespace {

// What a floor looks like in the world: where its room is drawn and how big, and its sprite.
struct Look {
    Vector3 at, size;
    std::string sprite;
};

Look LookOf(GameObject* floor) {
    auto* sprite = floor->GetComponent<SpriteRenderer>();
    Vector3 scale = floor->transform.lossyScale();
    return {floor->transform.position(), Vector3(sprite->size, 1.0f) * scale, sprite->sprite};
}

// The hero's tower of one floor; an enemy tower whose bottom floor holds a weapon of 5 and whose
// two floors above hold an enemy each.
const char* kLevel = R"({"playerHP": 10, "towers": [ {"player": true, "floorsList": [ {} ]},
    {"floorsList": [ {"ListObs":[{"HP":5}]}, {"ListEnemy":[{"HP":3,"enemiesPrefab":"Baby"}]},
                     {"ListEnemy":[{"HP":4,"enemiesPrefab":"Baby"}]} ]} ]})";

}  // namespace

TEST(FloorLook, AMovedFloorLooksLikeEveryFloorOfTheTowerItJoinsAndTheRoofStaysOnTop) {
    BattlefieldTest b(kLevel);
    const Look hero = LookOf(b.floor(0, 0));
    EXPECT_NEAR(hero.size.x, 3.6f, 1e-4);
    EXPECT_NEAR(hero.size.y, 2.2f, 1e-4);
    // Occupants and the hero keep their own proportions inside the scaled floor.
    Enemy* weapon = b.floor(1, 0)->GetComponentInChildren<Enemy>();
    ASSERT_NE(weapon, nullptr);
    Vector3 ws = weapon->transform().lossyScale();
    EXPECT_NEAR(ws.x, 1.0f, 1e-4);
    EXPECT_NEAR(ws.y, 1.0f, 1e-4);
    EXPECT_NEAR(weapon->transform().position().y - b.floor(1, 0)->transform.position().y, -1.05f, 1e-4);

    // Take the weapon, step back home: the emptied floor moves onto the hero's tower.
    GameObject* moved = b.floor(1, 0);
    b.DropOn(1, 0);
    b.w->RunFor(2.0);
    b.DragHeroTo({kStartPointX, -1.05f});
    b.w->RunFor(1.5);
    Tower* home = b.tower(0);
    ASSERT_EQ(home->floor.size(), 2u);
    ASSERT_EQ(home->floor[1].get(), moved);

    const Look base = LookOf(home->floor[0].get()), top = LookOf(home->floor[1].get());
    Vector3 hs = b.field.hero->transform.lossyScale();
    EXPECT_NEAR(hs.x, 1.0f, 1e-4);
    for (int axis = 0; axis < 2; ++axis) EXPECT_NEAR(top.size[axis], base.size[axis], 1e-4) << axis;
    // Same width, no gap, no overlap: exactly one room higher, straight above.
    EXPECT_NEAR(top.at.x, base.at.x, 1e-4);
    EXPECT_NEAR(top.at.y - base.at.y, base.size.y, 1e-4);
    EXPECT_EQ(top.sprite, "FloorTop");
    EXPECT_EQ(base.sprite, "FloorMiddle");
    // The tower it left keeps its roof on what is now its top floor.
    Tower* enemy = b.tower(1);
    ASSERT_EQ(enemy->floor.size(), 2u);
    EXPECT_EQ(LookOf(enemy->floor[0].get()).sprite, "FloorMiddle");
    EXPECT_EQ(LookOf(enemy->floor[1].get()).sprite, "FloorTop");
    EXPECT_NEAR(LookOf(enemy->floor[1].get()).at.y - LookOf(enemy->floor[0].get()).at.y, 2.2f, 1e-3);
}

TEST(FloorLook, TheFallenHeroKeepsHisNumberBesideHimAboveTheFloor) {
    BattlefieldTest b(R"({"playerHP": 3, "towers": [ {"player": true, "floorsList": [ {} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":9,"enemiesPrefab":"Baby"}]}, {} ]} ]})");
    ASSERT_TRUE(b.hero().HP);
    Transform* label = &b.hero().HP->transform();
    const FallenLabel* placement = label->gameObject()->GetComponent<FallenLabel>();
    ASSERT_NE(placement, nullptr);
    EXPECT_NEAR(label->localPosition.y, placement->standing.y, 1e-4);
    b.DropOn(1, 0);
    b.w->RunFor(1.5);
    ASSERT_TRUE(b.pc().isDead);
    // Lower than when he stood, off to the side his head lies on, still inside his room.
    Vector3 at = label->position(), feet = b.field.hero->transform.position();
    EXPECT_LT(at.y - feet.y, placement->standing.y - 0.3f);
    EXPECT_GT(at.y - feet.y, 0.5f);
    EXPECT_LT(at.x, feet.x - 0.3f);
    EXPECT_LT(at.y, b.floor(1, 0)->transform.position().y + 1.1f);
}

TEST(FloorLook, NumbersInARoomNeverRunIntoEachOther) {
    BattlefieldTest b(R"({"playerHP": 5, "towers": [ {"player": true, "floorsList": [ {} ]},
        {"floorsList": [ {"ListEnemy":[{"HP":150,"enemiesPrefab":"Baby"},{"HP":4096,"enemiesPrefab":"Baby"}]},
                         {"ListEnemy":[{"HP":3,"enemiesPrefab":"Baby"},{"HP":4,"enemiesPrefab":"Baby"}]} ]} ]})");
    b.w->Step(2);
    auto labels = [&](int floor) {
        std::vector<WorldText*> out;
        for (Enemy* e : b.floor(1, floor)->GetComponentsInChildren<Enemy>()) out.push_back(e->Hp.get());
        return out;
    };
    auto crowded = labels(0);
    ASSERT_EQ(crowded.size(), 2u);
    float apart = std::abs(crowded[1]->transform().position().x - crowded[0]->transform().position().x);
    float widths = (RoomLabels::Width(crowded[0]->text, crowded[0]->fontSize) +
                    RoomLabels::Width(crowded[1]->text, crowded[1]->fontSize)) *
                   0.5f;
    EXPECT_LE(widths, apart);
    for (WorldText* t : crowded) EXPECT_GE(t->fontSize, 0.5f * 0.6f - 1e-4) << t->text;
    // Short numbers keep their size.
    for (WorldText* t : labels(1)) EXPECT_FLOAT_EQ(t->fontSize, 0.5f) << t->text;
}
