/*
 * Builds levels from JSON, steps a few frames and inspects the result: which objects a floor holds
 * and in what order, where floors and occupants stand, and how a tower's lists follow floors, keys
 * and enemies that go. Tower 1 is the one under test and tower 0 the hero's. Child 0 of a floor is
 * its drop point, so occupants count from child 1. Most changes are made by hand, by setting a new
 * parent or destroying an object, and take effect in later frames, so the number of steps before a
 * check is part of the test.
 */
#include "game/battlefield/Tower.h"

#include <gtest/gtest.h>

#include "game/battlefield/Enemy.h"
#include "game/battlefield/Floor.h"
#include "game/battlefield/Layout.h"
#include "platform/Render.h"
#include "tests/common/LevelFixture.h"
#include "tests/common/LevelJson.h"
#include "tests/common/TestWorld.h"

namespace {

// A level whose second tower holds the given floors (JSON list items).
std::string LevelWith(const std::string& floors, bool canDestroy = true, const std::string& extra = "") {
    // With canDestroy true the floors stack upwards; with false they stand side by side as a row
    // of rooms. Layout and gate locking both differ between the two.
    return level_json::Level(10, level_json::Tower(floors),
                             R"(, "canDestroy": )" + std::string(canDestroy ? "true" : "false") + extra);
}

GameObject* FloorOf(Tower* tower, int i) {
    // at() throws on an index past the end, so a floor that was not built fails the test and is
    // not read out of bounds.
    return tower->floor.at(static_cast<size_t>(i)).get();
}

std::vector<std::string> Labels(GameObject* floor) {
    std::vector<std::string> out;
    // The loop starts at 1 to pass over the drop point. Occupants without an Enemy component are
    // skipped, so an index into the result is not always a child index.
    for (int i = 1; i < floor->transform.childCount(); ++i)
        if (auto* e = floor->transform.GetChild(i)->gameObject()->GetComponent<Enemy>())
            out.push_back(e->Hp ? e->Hp->text : "<no label>");
    return out;
}

bool IsPlainEnemy(const std::string& name) {
    // Plain kinds are drawn at random, so just the two ends common to them are tested. rfind with
    // position 0 matches at the start of the name alone.
    return name.rfind("Enemy", 0) == 0 && name.find("(Clone)") != std::string::npos;
}

}  // namespace

TEST(TowerConstruction, SortTypesDecideTheOrderOfOccupants) {
    // Each letter takes the next entry of its list: "EOE" with enemies 3, 4, 9 and weapons 5, 6
    // gives 3, +5, 4, and the 9 and the 6 are not placed. The number 3 stands for weapon, enemy,
    // weapon. With isSorted set, the order falls back to enemies first. The labels tell the kinds
    // apart: "+5" is a weapon, "-8" a trap and "x2" a multiplier.
    struct Case {
        const char* floor;
        std::vector<std::string> labels;
    } cases[] = {
        {R"({"ListEnemy":[{"HP":3,"enemiesPrefab":"Baby"}], "ListObs":[{"HP":5}], "sortType":"OE"})",
         {"+5", "3"}},
        {R"({"ListEnemy":[{"HP":3,"enemiesPrefab":"Baby"}], "ListObs":[{"HP":5}], "sortType":"EO"})",
         {"3", "+5"}},
        {R"({"ListEnemy":[{"HP":3},{"HP":4},{"HP":9}], "ListObs":[{"HP":5},{"HP":6}], "sortType":"EOE"})",
         {"3", "+5", "4"}},
        {R"({"ListEnemy":[{"HP":3},{"HP":4}], "ListObs":[{"HP":5},{"HP":2,"mutiply":true},{"HP":7}], "sortType":3})",
         {"+5", "3", "x2"}},
        // With one list empty the sort type is ignored: enemies first, then obstacles.
        {R"({"ListObs":[{"HP":-8},{"HP":2,"mutiply":true}], "sortType":"EOE"})", {"-8", "x2"}},
        {R"({"ListEnemy":[{"HP":3}], "ListObs":[{"HP":5}], "isSorted":true, "sortType":"OE"})", {"3", "+5"}},
        // A sort type out of range places no enemies and no obstacles at all.
        {R"({"ListEnemy":[{"HP":3}], "ListObs":[{"HP":5}], "sortType":7})", {}},
    };
    for (auto& c : cases) {
        TestWorld w;
        GameObject* level = SpawnLevel(LevelWith(c.floor));
        w->Step(2);
        EXPECT_EQ(Labels(FloorOf(TowerAt(level, 1), 0)), c.labels) << c.floor;
    }
}

TEST(TowerConstruction, EntriesMapToTemplatesAndNumbers) {
    // The seed is fixed because the entries of kind "Normal" are drawn at random.
    TestWorld w(WorldOptions{.seed = 3});
    GameObject* level = SpawnLevel(LevelWith(R"(
        {"ListEnemy":[{"HP":2,"enemiesPrefab":"Baby"},{"HP":4,"enemiesPrefab":"Normal"},{"HP":4,"enemiesPrefab":99},
                      {"HP":0,"enemiesPrefab":"FourArm"}]},
        {"ListObs":[{"HP":0},{"HP":0,"mutiply":true},{"HP":-3}]},
        {"ListEnemy":[{"HP":1,"enemiesPrefab":"Normal"},{"HP":2,"enemiesPrefab":"Baby"}], "ListObs":[{"HP":1}], "sortType":"EOE"},
        {"locked":true, "key":true, "princess":true, "chest":true, "levelBonusChest":true} )"));
    w->Step(2);
    Tower* tower = TowerAt(level, 1);
    ASSERT_EQ(tower->floor.size(), 4u);

    auto first = Occupants(FloorOf(tower, 0));
    ASSERT_EQ(first.size(), 3u) << "an enemy kind out of range places nothing";
    EXPECT_EQ(first[0], "Baby(Clone)") << "by kind in a plain floor: the kind minus one";
    EXPECT_TRUE(IsPlainEnemy(first[1])) << first[1];
    EXPECT_EQ(first[2], "FourArm(Clone)");
    // The three of the first floor and the two of the third are counted. Weapons and multipliers
    // carry an Enemy component as well but are not in this list.
    EXPECT_EQ(tower->enemy.size(), 3u + 2u);

    auto second = FloorOf(tower, 1);
    ASSERT_EQ(Occupants(second).size(), 2u) << "a weapon of 0 places nothing, a multiplier of 0 does";
    auto* multiplier = second->transform.GetChild(1)->gameObject()->GetComponent<Enemy>();
    EXPECT_TRUE(multiplier->isMultiply);
    EXPECT_EQ(multiplier->MaxHp, 0);
    EXPECT_EQ(Labels(second)[1], "-3");

    // In EOE and OEO floors the kind indexes the list directly: Normal is template 0.
    EXPECT_EQ(Occupants(FloorOf(tower, 2)),
              (std::vector<std::string>{"Baby(Clone)", Occupants(FloorOf(tower, 2))[1], "Bunny(Clone)"}));

    // This is the build order of a room that has everything. The key comes after the gate, which
    // matters because a gate that is the last child closes the drop point.
    EXPECT_EQ(
        Occupants(FloorOf(tower, 3)),
        (std::vector<std::string>{"Chest LV bonus(Clone)", "Chest LV bonus(Clone)", "Chest LV bonus(Clone)",
                                  "Princess(Clone)", "Chest(Clone)", "Gate(Clone)", "Key(Clone)"}));
    auto* key = tower->Key->GetComponent<Enemy>();
    EXPECT_EQ(key->LabelText(), "") << "the key shows no number";
    EXPECT_EQ(tower->point.size(), 4u);
}

TEST(TowerConstruction, PlainEnemiesAreRandomButTheSameSeedBuildsTheSameLevel) {
    // A world is made for each call, so the outcome depends on the seed alone and not on numbers
    // drawn earlier.
    auto build = [](uint64_t seed) {
        TestWorld w(WorldOptions{.seed = seed});
        GameObject* level =
            SpawnLevel(LevelWith(R"({"ListEnemy":[{"HP":1},{"HP":2},{"HP":3},{"HP":4},{"HP":5},{"HP":6}]})"));
        w->Step();
        return Occupants(FloorOf(TowerAt(level, 1), 0));
    };
    auto a = build(11);
    EXPECT_EQ(a, build(11));
    for (auto& name : a) EXPECT_TRUE(IsPlainEnemy(name)) << name;
    std::set<std::string> kinds;
    // Five seeds with six enemies each give thirty draws, enough that a second kind is sure to
    // show unless the choice is stuck.
    for (uint64_t seed = 1; seed < 6; ++seed)
        for (auto& name : build(seed)) kinds.insert(name);
    EXPECT_GT(kinds.size(), 1u);
}

TEST(TowerLayout, VerticalFloorsStackAndTheTopGetsTheRoof) {
    TestWorld w;
    GameObject* level = SpawnLevel(LevelWith("{}, {}, {}"));
    w->Step(2);
    Tower* player = TowerAt(level, 0);
    Tower* tower = TowerAt(level, 1);
    EXPECT_FALSE(player->sorted) << "a one-floor tower never sets sorted";
    EXPECT_TRUE(tower->sorted);
    float base = FloorOf(tower, 0)->transform.position().y;
    EXPECT_FLOAT_EQ(FloorOf(tower, 1)->transform.position().y, base + 2.2f);
    EXPECT_FLOAT_EQ(FloorOf(tower, 2)->transform.position().y, base + 4.4f);
    EXPECT_FLOAT_EQ(FloorOf(tower, 2)->transform.position().x, FloorOf(tower, 0)->transform.position().x);
    // The roof goes by place in the stack, not by anything in the JSON: the same empty floor
    // becomes "FloorTop" at the end and "FloorMiddle" below it.
    EXPECT_EQ(FloorOf(tower, 2)->GetComponent<SpriteRenderer>()->sprite, "FloorTop");
    EXPECT_EQ(FloorOf(tower, 1)->GetComponent<SpriteRenderer>()->sprite, "FloorMiddle");
}

TEST(TowerLayout, RowsOfRoomsShiftByTheirCount) {
    // The shift does not grow evenly with the count: two rooms move the tower by -1.5 and three by
    // -3.75, while one and four leave it where it is.
    struct Case {
        int rooms;
        float shift;
    } cases[] = {{1, 0.0f}, {2, -1.5f}, {3, -3.75f}, {4, 0.0f}};
    for (auto& c : cases) {
        TestWorld w;
        std::string floors;
        for (int i = 0; i < c.rooms; ++i) floors += std::string(i ? "," : "") + "{}";
        GameObject* level = SpawnLevel(LevelWith(floors, false));
        Tower* tower = TowerAt(level, 1);
        float before = tower->transform().position().x;
        // Three frames pass and the tower must have moved by the shift just once; applied every
        // frame, it would be three times as far.
        w->Step(3);
        EXPECT_FLOAT_EQ(tower->transform().position().x, before + c.shift) << c.rooms << " rooms";
        EXPECT_TRUE(tower->sorted);
        for (int i = 1; i < c.rooms; ++i)
            EXPECT_FLOAT_EQ(FloorOf(tower, i)->transform.position().x,
                            FloorOf(tower, i - 1)->transform.position().x + 3.75f);
    }
}

TEST(TowerLayout, FloorsAboveADepartedFloorAreLoweredEveryTime) {
    TestWorld w;
    GameObject* level = SpawnLevel(LevelWith("{}, {}, {}, {}", true));
    w->Step(2);
    Tower* tower = TowerAt(level, 1);
    // The floors are kept by pointer because their indexes drop by one when a lower floor leaves.
    GameObject* f1 = FloorOf(tower, 1);
    GameObject* f2 = FloorOf(tower, 2);
    GameObject* f3 = FloorOf(tower, 3);
    float y2 = f2->transform.position().y, y3 = f3->transform.position().y;

    f1->transform.SetParent(&TowerAt(level, 0)->transform());  // moved over to the hero's side
    w->RunFor(0.6);
    EXPECT_EQ(tower->floor.size(), 3u);
    // The two floors above come down by one storey of 2.2. The second departure below lowers them
    // again, to 4.4 in all, so the lowering must not be limited to a first time.
    EXPECT_NEAR(f2->transform.position().y, y2 - 2.2f, 1e-4);
    EXPECT_NEAR(f3->transform.position().y, y3 - 2.2f, 1e-4);

    FloorOf(tower, 0)->transform.SetParent(&TowerAt(level, 0)->transform());
    w->RunFor(0.6);
    EXPECT_NEAR(f2->transform.position().y, y2 - 4.4f, 1e-4);
    EXPECT_NEAR(f3->transform.position().y, y3 - 4.4f, 1e-4);
    EXPECT_EQ(f3->GetComponent<SpriteRenderer>()->sprite, "FloorTop");
}

TEST(TowerLayout, AFloorThatArrivesIsCollectedOnceAndAgainAfterItLeftAndCameBack) {
    TestWorld w;
    GameObject* level = SpawnLevel(LevelWith("{}, {}, {}", true));
    w->Step(2);
    Tower* home = TowerAt(level, 0);
    Tower* tower = TowerAt(level, 1);
    GameObject* moving = FloorOf(tower, 1);

    moving->transform.SetParent(&home->transform());
    // The extra frames are there to catch a floor that is added again in each of them.
    w->Step(3);
    ASSERT_EQ(home->floor.size(), 2u) << "collected once, not once per frame";
    EXPECT_EQ(FloorOf(home, 1), moving);
    EXPECT_EQ(tower->floor.size(), 2u);

    moving->transform.SetParent(&tower->transform());
    w->Step(3);
    ASSERT_EQ(tower->floor.size(), 3u);
    // The returning floor is appended at index 2 and does not get its old middle place back.
    EXPECT_EQ(FloorOf(tower, 2), moving) << "a floor that left the list is new to it when it comes back";
    EXPECT_EQ(home->floor.size(), 1u);
}

TEST(TowerGates, AGateWithoutKeyGoesAtOnceAndTheKeyGuardsOnlyTheLastGate) {
    TestWorld w;
    GameObject* level = SpawnLevel(LevelWith(R"({"locked":true})"));
    w->Step(2);
    EXPECT_FALSE(TowerAt(level, 1)->Gate);
    EXPECT_EQ(GameObject::FindWithTag("Gate"), nullptr);

    TestWorld w2;
    level = SpawnLevel(LevelWith(R"({"locked":true}, {"locked":true}, {"key":true})"));
    w2->Step(2);
    Tower* tower = TowerAt(level, 1);
    ASSERT_EQ(GameObject::FindGameObjectsWithTag("Gate").size(), 2u);
    // A tower remembers one gate, the last one built, which here is the one on floor 1.
    GameObject* lastGate = tower->Gate.get();
    EXPECT_EQ(lastGate->transform.parent()->gameObject(), FloorOf(tower, 1));
    // Destroying the key by hand stands for the hero taking it. The gate on floor 0 was not
    // remembered and stays.
    Destroy(tower->Key.get());
    w2->Step(2);
    auto gates = GameObject::FindGameObjectsWithTag("Gate");
    ASSERT_EQ(gates.size(), 1u) << "only the remembered gate goes";
    EXPECT_EQ(gates[0]->transform.parent()->gameObject(), FloorOf(tower, 0));
}

TEST(TowerEnemies, DestroyedEnemiesArePrunedOnePerSlotPerFrame) {
    TestWorld w;
    GameObject* level = SpawnLevel(LevelWith(
        R"({"ListEnemy":[{"HP":1,"enemiesPrefab":"Baby"},{"HP":2,"enemiesPrefab":"Baby"},{"HP":3,"enemiesPrefab":"Baby"}]})"));
    w->Step();
    Tower* tower = TowerAt(level, 1);
    ASSERT_EQ(tower->enemy.size(), 3u);
    // Take the list as A, B, C. The frame after A and B are destroyed removes A at index 0; B
    // slides into 0 while the loop goes on to C, so B goes one frame later. Code that reads this
    // list must expect dead entries for a while.
    Destroy(tower->enemy[0].get());
    Destroy(tower->enemy[1].get());
    w->Step();  // destroyed at the end of this frame
    w->Step();  // removes index 0, skips the one that slid into it
    EXPECT_EQ(tower->enemy.size(), 2u);
    w->Step();
    EXPECT_EQ(tower->enemy.size(), 1u);
}

TEST(LiveFloor, OccupantsStandInTheirSlotsAndAGateLastLocksTheDropPoint) {
    TestWorld w;
    GameObject* level = SpawnLevel(LevelWith(R"(
        {"ListEnemy":[{"HP":1,"enemiesPrefab":"Baby"},{"HP":2,"enemiesPrefab":"Baby"}]},
        {"ListEnemy":[{"HP":1,"enemiesPrefab":"Baby"}], "locked":true},
        {"locked":true, "key":true},
        {"ListEnemy":[{"HP":1,"enemiesPrefab":"Baby"}], "ListObs":[{"HP":2}], "locked":true} )"));
    w->Step(3);
    Tower* tower = TowerAt(level, 1);
    // Offsets are measured from the floor, so they can be compared between floors at different
    // heights. Child 0 is the drop point, so 1 is the first occupant.
    auto offset = [&](int f, int child) {
        GameObject* floor = FloorOf(tower, f);
        return Vector2(floor->transform.GetChild(child)->position() - floor->transform.position());
    };
    EXPECT_NEAR(offset(0, 1).x, 0.35f, 1e-4);
    EXPECT_NEAR(offset(0, 2).x, 1.2f, 1e-4);
    EXPECT_NEAR(offset(0, 2).y, -1.05f, 1e-4);
    // With a gate the floor lays out by the gate's row: the gate between the drop point and
    // the occupant, clear of it.
    const Layout::SlotRow& gateRow = Layout::kGateSlots[3];
    EXPECT_NEAR(offset(1, 1).x, gateRow.at[0].x, 1e-4);
    EXPECT_NEAR(offset(1, 1).y, gateRow.at[0].y, 1e-4);
    EXPECT_NEAR(offset(1, 2).x, gateRow.at[1].x, 1e-4);
    EXPECT_NEAR(offset(1, 2).y, gateRow.at[1].y, 1e-4);
    EXPECT_GT(offset(1, 1).x, Layout::kPointX);
    // The order of children is not the order on screen: the gate is child 2, built after the
    // enemy, yet stands to the left of it.
    EXPECT_GT(offset(1, 1).x - offset(1, 2).x, 0.6f) << "the gate stands left of the occupant, apart";
    EXPECT_NEAR(offset(3, 3).y, -1.1f, 1e-4);

    // Floor 1's gate has no key on this tower (the key of floor 2 guards floor 2's gate only),
    // but the tower's gate check removes every gate it does not remember only when the key goes.
    auto* lockedFloor = FloorOf(tower, 1)->GetComponent<Floor>();
    EXPECT_FALSE(lockedFloor->point->activeSelf()) << "a gate as last child refuses drops";
    // Both floors have a gate, but here the key is the last child, and the lock looks at the last
    // child.
    EXPECT_TRUE(FloorOf(tower, 2)->GetComponent<Floor>()->point->activeSelf())
        << "its own key comes after the gate";
    ASSERT_EQ(lockedFloor->enemy.size(), 1u);
}

TEST(LiveFloor, InRowsOfRoomsTheGateNeverLocks) {
    TestWorld w;
    GameObject* level = SpawnLevel(LevelWith(R"({"locked":true}, {"key":true})", false));
    w->Step(3);
    Tower* tower = TowerAt(level, 1);
    // The gate is the last child of this room too, which would close the point in a stack of
    // floors; in a row it stays open.
    EXPECT_TRUE(FloorOf(tower, 0)->GetComponent<Floor>()->point->activeSelf());
}

// An enemy, two items and the key in one room: each has a slot of its own, left to right in the
// order built, inside the room, none drawn over another.
TEST(LiveFloor, FourOccupantsStandApartInsideTheRoom) {
    TestWorld w;
    GameObject* level = SpawnLevel(LevelWith(R"(
        {"ListEnemy":[{"HP":30,"enemiesPrefab":"Normal"}], "ListObs":[{"HP":7},{"HP":5}], "key":true,
         "sortType":"OEO"} )"));
    w->Step(3);
    GameObject* floor = FloorOf(TowerAt(level, 1), 0);
    // The drop point and four occupants: "OEO" gives weapon, enemy, weapon, and the key comes
    // after them.
    ASSERT_EQ(floor->transform.childCount(), 5);
    std::vector<float> xs;
    for (int i = 1; i < 5; ++i)
        xs.push_back(floor->transform.GetChild(i)->position().x - floor->transform.position().x);
    // Each gap is taken with its sign, so this checks the left-to-right order as well as the
    // distance.
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_GE(xs[i] - xs[i - 1], 0.5f) << "occupants " << i << " and " << i + 1;
    // Right of the hero's drop point, and within the room's half width.
    EXPECT_GT(xs.front(), Layout::kPointX + 0.5f);
    EXPECT_LE(xs.back(), Layout::kRoomW / 2 - 0.3f);
}
