/*
 * Puts contacts, pointer events, an interface button and the cameras through a small world and
 * compares the results with exact lists and positions. Shapes carry a Toucher that logs its
 * callbacks as strings, so a missing, extra or misplaced event fails the comparison. Pointer calls
 * are handled by the next Step, so what is called between two steps is what one frame has to deal
 * with. The screen numbers assume a centre at (540, 960).
 */
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Physics2D.h"
#include "platform/World.h"
#include "platform/ui/UI.h"
#include "tests/common/TestWorld.h"

namespace {

struct Toucher : Behaviour<Toucher> {
    std::vector<std::string> events;
    void OnTriggerEnter2D(Collider2D* other) override { events.push_back("enter " + other->name()); }
    void OnTriggerExit2D(Collider2D* other) override { events.push_back("exit " + other->name()); }
    void OnMouseDown() override { events.push_back("down"); }
    void OnMouseDrag() override {
        events.push_back("drag");
        // In screen pixels and overwritten by each drag, so it ends as the place of the last one.
        draggedTo = Vector2(Input::mousePosition());
    }
    Vector2 draggedTo;
    void OnMouseUp() override { events.push_back("up"); }
};

// A square centred on `at`: size 1 reaches half a unit each way. Depth plays a part only in the
// pointer tests, where it decides which shape is in front.
GameObject* Body(const std::string& name, Vector3 at, bool trigger, float size = 1.0f) {
    GameObject* o = GameObject::Create(name);
    o->transform.localPosition = at;
    auto* box = o->AddComponent<BoxCollider2D>();
    box->size = {size, size};
    box->isTrigger = trigger;
    o->AddComponent<Toucher>();
    return o;
}

}  // namespace

TEST(Contacts, TriggersReportEnterOnceOnBothSidesAndExitWhenApart) {
    TestWorld w;
    GameObject* hero = Body("hero", {-3, 0, 0}, true);
    GameObject* enemy = Body("enemy", {0, 0, 0}, false);
    GameObject* wall = Body("wall", {-3, 5, 0}, false);
    Body("other wall", {-3, 5.5f, 0}, false);  // two solid shapes never report
    // The hero spans -3.5 to -2.5 and the enemy -0.5 to 0.5, so nothing touches yet. The two walls
    // overlap by half a unit throughout, yet both are solid.
    w->Step(3);
    EXPECT_TRUE(hero->GetComponent<Toucher>()->events.empty());
    // Now spans -1 to 0 and overlaps the enemy by half a unit. One trigger of the pair is enough
    // for both to hear of it, and three steps of overlap still give a single enter.
    hero->transform.localPosition.x = -0.5f;
    w->Step(3);
    EXPECT_EQ(hero->GetComponent<Toucher>()->events, (std::vector<std::string>{"enter enemy"}));
    EXPECT_EQ(enemy->GetComponent<Toucher>()->events, (std::vector<std::string>{"enter hero"}));
    hero->transform.localPosition.x = -5;
    w->Step(2);
    EXPECT_EQ(hero->GetComponent<Toucher>()->events.back(), "exit enemy");
    EXPECT_TRUE(wall->GetComponent<Toucher>()->events.empty());
}

TEST(Contacts, ShapesOfOneBodyAndDisabledShapesNeverTouch) {
    TestWorld w;
    GameObject* hero = Body("hero", {0, 0, 0}, false);
    GameObject* weapon = Body("weapon", {0.2f, 0, 0}, true);
    // Hero and weapon overlap and one is a trigger, so as separate bodies they would report. Being
    // parented before the first step makes them one body.
    weapon->transform.SetParent(&hero->transform);
    GameObject* off = Body("off", {0, 0, 0}, true);
    // Overlaps both others and is a trigger, so being disabled is all that keeps it silent.
    off->GetComponent<BoxCollider2D>()->SetEnabled(false);
    w->Step(3);
    EXPECT_TRUE(hero->GetComponent<Toucher>()->events.empty());
    EXPECT_TRUE(off->GetComponent<Toucher>()->events.empty());
}

TEST(Pointer, GoesToTheTopmostShapeAndDragsUntilRelease) {
    TestWorld w;
    w.AddMainCamera();
    GameObject* back = Body("back", {0, 0, 1}, false, 2);
    GameObject* front = Body("front", {0, 0, 0}, false, 2);
    // The point lies inside both shapes, which reach 1 unit from the centre. The camera looks from
    // negative z, so the one at z 0 is nearer than the one at z 1.
    w->PointerDown(w.ToScreen({0.2f, 0.2f}));
    w->Step();
    // Far outside the shape; the drag stays with what was pressed, not with what is under the
    // pointer.
    w->PointerMove(w.ToScreen({3, 3}));
    w->Step(2);
    w->PointerUp(w.ToScreen({3, 3}));
    w->Step();
    // The pointer moved once but was held for two more frames, and each gives a drag. The release
    // adds none, as the pointer had not moved since.
    EXPECT_EQ(front->GetComponent<Toucher>()->events,
              (std::vector<std::string>{"down", "drag", "drag", "up"}));
    EXPECT_TRUE(back->GetComponent<Toucher>()->events.empty());
    EXPECT_FLOAT_EQ(Input::mousePosition().x, w.ToScreen({3, 3}).x);
}

// A slow frame may hold the moves and the release of a drag, or the whole drag: what is carried
// is dragged to where the pointer was let go before it hears of the release.
TEST(Pointer, ADragThatEndsWithinOneFrameReachesTheReleasePoint) {
    // `frameAfterDown` lets a frame pass between the press and the rest; `moves` queues two moves,
    // which still make a single drag when they share a frame.
    struct Case {
        const char* what;
        bool frameAfterDown, moves;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"the moves and the release in one frame", true, true, {"down", "drag", "up"}},
        {"the whole drag in one frame", false, true, {"down", "drag", "up"}},
        {"a press and a release without a move", true, false, {"down", "up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so the log starts empty and no press is carried over.
        TestWorld w;
        w.AddMainCamera();
        GameObject* body = Body("body", {0, 0, 0}, false, 2);
        const Vector2 from = w.ToScreen({0.2f, 0.2f}), to = w.ToScreen({3, 3});
        w->PointerDown(from);
        if (c.frameAfterDown)
            w->Step();
        if (c.moves) {
            w->PointerMove(w.ToScreen({2, 2}));
            w->PointerMove(to);
        }
        w->PointerUp(c.moves ? to : from);
        w->Step();
        const auto* toucher = body->GetComponent<Toucher>();
        EXPECT_EQ(toucher->events, c.events);
        if (c.moves) {
            EXPECT_FLOAT_EQ(toucher->draggedTo.x, to.x);
            EXPECT_FLOAT_EQ(toucher->draggedTo.y, to.y);
        }
    }
}

TEST(Pointer, AButtonOnTheInterfaceTakesThePressBeforeTheWorld) {
    TestWorld w;
    w.AddMainCamera();
    // Large enough to lie under the button at the centre of the screen, so it would get the press
    // if the button let it through.
    GameObject* under = Body("under", {0, 0, 0}, false, 10);
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* play = GameObject::Create("Play");
    play->transform.SetParent(&canvas->transform);
    play->transform.localPosition = {540, 960, 0};  // canvas centre
    play->AddComponent<UIRect>()->size = {400, 200};
    auto* button = play->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    w->PointerDown({540, 960});
    w->Step();
    EXPECT_TRUE(button->pressed);
    // Not the point of the press, but still inside the button, which spans 340 to 740 across and
    // 860 to 1060 up, so it counts as a click.
    w->PointerUp({560, 970});
    w->Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(under->GetComponent<Toucher>()->events.empty());

    // The same press and release that would click otherwise, so the unchanged count comes from
    // this flag alone.
    button->interactable = false;
    w->PointerDown({540, 960});
    w->PointerUp({540, 960});
    w->Step();
    EXPECT_EQ(clicks, 1);

    button->interactable = true;
    w->PointerDown({540, 960});
    w->PointerUp({100, 100});  // released elsewhere: no click
    w->Step();
    EXPECT_EQ(clicks, 1);
}

TEST(Cameras, ScreenAndWorldPointsConvertBothWays) {
    TestWorld w;
    Camera* camera = w.AddMainCamera(5.0f);
    camera->transform().localPosition = {2, 1, -10};
    // The z given is the distance from the camera: 10 in front of z -10 is z 0.
    Vector3 centre = camera->ScreenToWorldPoint({540, 960, 10});
    EXPECT_FLOAT_EQ(centre.x, 2);
    EXPECT_FLOAT_EQ(centre.y, 1);
    EXPECT_FLOAT_EQ(centre.z, 0);
    // The camera's size is half the height it shows, so the top edge is 5 above its centre at 1.
    // That makes 192 pixels to a unit.
    Vector3 top = camera->ScreenToWorldPoint({540, 1920, 0});
    EXPECT_FLOAT_EQ(top.y, 6);
    // Gives x 540 + 1.5 * 192 = 828 and y 960 - 3 * 192 = 384. The result is passed back with its
    // depth, and compared with a tolerance for rounding.
    Vector3 back = camera->WorldToScreenPoint({3.5f, -2, 0});
    Vector3 again = camera->ScreenToWorldPoint(back);
    EXPECT_NEAR(again.x, 3.5f, 1e-4);
    EXPECT_NEAR(again.y, -2, 1e-4);
}

TEST(Cameras, TheBrainFollowsTheHighestPriorityAndTheLastActivatedOnTies) {
    TestWorld w;
    Camera* camera = w.AddMainCamera();
    camera->gameObject()->AddComponent<CameraBrain>();
    // Each virtual camera stands at its own x, so the main camera's x tells which one it follows.
    auto make = [](const char* name, float x, int priority) {
        GameObject* o = GameObject::Create(name);
        o->transform.localPosition = {x, 0, 0};
        auto* v = o->AddComponent<VirtualCamera>();
        v->Priority = priority;
        v->orthographicSize = 7;
        return v;
    };
    VirtualCamera* a = make("a", 1, 10);
    VirtualCamera* b = make("b", 2, 10);
    VirtualCamera* c = make("c", 3, 5);
    w->Step();
    EXPECT_FLOAT_EQ(camera->transform().position().x, 2) << "tie: the one activated last";
    EXPECT_FLOAT_EQ(camera->orthographicSize, 7);
    // Virtual cameras here are at z 0, but the main camera keeps its own depth; taking theirs
    // would put it in the plane of the world.
    EXPECT_FLOAT_EQ(camera->transform().position().z, -10);
    // Priority is read again as frames run, so a change takes hold without activating the camera
    // anew.
    c->Priority = 20;
    w->Step();
    EXPECT_FLOAT_EQ(camera->transform().position().x, 3);
    // With c gone, a and b tie at 10 again. b won the first tie, so a winning now shows that the
    // latest activation counts, not the order of creation.
    c->gameObject()->SetActive(false);
    a->SetEnabled(false);
    a->SetEnabled(true);  // activated again: now the latest of the two tied
    w->Step();
    EXPECT_FLOAT_EQ(camera->transform().position().x, 1);
    (void)b;
}
