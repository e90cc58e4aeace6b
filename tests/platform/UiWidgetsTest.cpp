/*
 * Drives a scroll list, its buttons and a set of tabs, and checks which entry takes a click and
 * which page shows. MakeList builds a viewport with ten buttons, and Tap sends a press and a
 * release in separate frames. The expected numbers follow from one rule: entry i is centred at
 * 1200 - 200 i plus the scroll offset and is 180 high, while the viewport shows y from 700 to
 * 1300.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/World.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Tabs.h"
#include "platform/ui/UI.h"
#include "tests/common/TestWorld.h"

namespace {

// Canvas and screen are both 1080 x 1920 here, so canvas points are screen points.
GameObject* Rect(GameObject* parent, const std::string& name, Vector2 at, Vector2 size) {
    GameObject* o = GameObject::Create(name);
    if (parent)
        o->transform.SetParent(&parent->transform);
    // The world position is set after parenting, so at is a canvas point whatever the parent's own
    // place is.
    o->transform.SetPosition({at.x, at.y, 0.0f});
    o->AddComponent<UIRect>()->size = size;
    return o;
}

struct List {
    GameObject* view = nullptr;
    ScrollRect* scroll = nullptr;
    std::vector<int> clicks;
};

// A viewport 600 high centred at y 1000 (700 to 1300), ten entries 200 apart from its top
// (entry i at 1200 - 200 i).
List MakeList(TestWorld&) {
    List l;
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    l.view = Rect(canvas, "View", {540, 1000}, {800, 600});
    // No rectangle of its own: the list is cut to its viewport's.
    GameObject* content = GameObject::Create("Content");
    content->transform.SetParent(&l.view->transform);
    // The content's origin sits on the viewport's top edge, 1000 + 600 / 2. The padding puts the
    // first entry 100 below it and the spacing each further one 200 lower.
    content->transform.SetPosition({540, 1300, 0});
    auto* layout = content->AddComponent<ScrollLayout>();
    layout->spacing = 200.0f;
    layout->padding = 100.0f;
    for (int i = 0; i < 10; ++i) {
        // The y given here doesn't last: Layout below spaces the entries out.
        auto* b = Rect(content, "Entry" + std::to_string(i), {540, 0}, {700, 180})->AddComponent<Button>();
        b->onClick.AddListener([&l, i] { l.clicks.push_back(i); });
    }
    layout->Layout();
    l.scroll = l.view->AddComponent<ScrollRect>();
    l.scroll->content = layout;
    return l;
}

void Tap(TestWorld& w, Vector2 at) {
    w->PointerDown(at);
    // A frame between press and release lets the world handle the press on its own first.
    w->Step();
    w->PointerUp(at);
    w->Step();
}

}  // namespace

TEST(ScrollList, OnlyWhatShowsInsideTheViewportTakesATap) {
    TestWorld w;
    List l = MakeList(w);
    w->Step();
    Tap(w, {540, 1200});  // entry 0, inside
    // Entry 3 spans 510 to 690, wholly below the viewport's lower edge at 700.
    Tap(w, {540, 600});   // entry 3, below the viewport
    EXPECT_EQ(l.clicks, (std::vector<int>{0}));
}

TEST(ScrollList, ADragScrollsWithinTheContentAndIsNotATap) {
    TestWorld w;
    List l = MakeList(w);
    w->Step();
    // Padding plus ten entries of 200 makes 2100 of content; less the 600 that show, 1500 is left
    // to scroll.
    EXPECT_FLOAT_EQ(l.scroll->maxOffset(), 100.0f + 2000.0f - 600.0f);
    w->PointerDown({540, 900});
    w->Step();
    for (float y = 900; y <= 1300; y += 50) {
        w->PointerMove({540, y});
        w->Step();
    }
    w->PointerUp({540, 1300});
    w->Step();
    EXPECT_TRUE(l.clicks.empty()) << "the press became a scroll";
    // The pointer went up from 900 to 1300, and the content follows it one to one.
    EXPECT_FLOAT_EQ(l.scroll->offset(), 400.0f);
    Tap(w, {540, 1000});  // entry 3 has come up from 600 to 1000
    EXPECT_EQ(l.clicks, (std::vector<int>{3}));
    // ScrollTo holds the offset between 0 and maxOffset, so both requests out of range end at a
    // limit.
    l.scroll->ScrollTo(5000.0f);
    EXPECT_FLOAT_EQ(l.scroll->offset(), l.scroll->maxOffset());
    l.scroll->ScrollTo(-10.0f);
    EXPECT_FLOAT_EQ(l.scroll->offset(), 0.0f);
}

TEST(ScrollList, AReleaseClicksOnlyWhereAPressWouldHave) {
    TestWorld w;
    List l = MakeList(w);
    w->Step();
    w->PointerDown({540, 1200});
    w->Step();
    l.scroll->ScrollTo(100.0f);  // entry 0 now straddles the viewport's top edge: 1210 to 1390
    // 1350 is inside the entry's rectangle but above the viewport's top at 1300; the later tap at
    // 1250 is inside both.
    w->PointerUp({540, 1350});
    w->Step();
    EXPECT_TRUE(l.clicks.empty()) << "released on the part of the entry the viewport cuts away";
    Tap(w, {540, 1250});
    EXPECT_EQ(l.clicks, (std::vector<int>{0}));
}

TEST(Tabs, ATabShowsItsPageAloneAndWearsThePlainColour) {
    TestWorld w;
    GameObject* o = GameObject::Create("Tabs");
    // Held inactive while tabs and pages are filled in; otherwise the component would wake with
    // empty lists.
    o->SetActive(false);
    auto* tabs = o->AddComponent<TabsUI>();
    for (int i = 0; i < 3; ++i) {
        GameObject* tab = GameObject::Create("Tab" + std::to_string(i));
        tab->AddComponent<Image>();
        tabs->tabs.emplace_back(tab->AddComponent<Button>());
        tabs->pages.emplace_back(GameObject::Create("Page" + std::to_string(i)));
    }
    o->SetActive(true);
    w->Step();
    auto shown = [&] {
        std::vector<bool> v;
        for (auto& p : tabs->pages) v.push_back(p->activeSelf());
        return v;
    };
    // The first tab is chosen at the start, without a click.
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    tabs->tabs[2]->Click();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(tabs->tabs[2]->GetComponent<Image>()->color, tabs->selectedColor);
    EXPECT_EQ(tabs->tabs[0]->GetComponent<Image>()->color, tabs->themeColor);
    // There are three tabs, so index 7 is out of range and the choice stays at 2.
    tabs->Select(7);
    EXPECT_EQ(tabs->current, 2);
}
