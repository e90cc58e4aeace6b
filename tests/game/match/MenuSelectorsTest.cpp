/*
 * Tests the small menu components one at a time, mostly on objects built by hand instead of a full
 * scene. Several are assembled on an inactive object and switched on once their fields are set,
 * because activation is what starts them. The level list is the exception that needs a real
 * LvManager, so its tests install a level list and load "Win" first. After that each test steps
 * the world and reads the visible result, such as a label, a position or the stored index.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/LevelFile.h"
#include "game/match/ChangeAnimation.h"
#include "game/match/CheatSelectLV.h"
#include "game/match/LvManager.h"
#include "game/match/RandomImg.h"
#include "game/match/StoreUIHandler.h"
#include "game/match/SwipeMenu.h"
#include "game/match/levelSelector.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "platform/ui/UI.h"
#include "tests/common/TestWorld.h"

namespace {

// A null parent leaves the new object at the top level of the scene.
GameObject* Child(GameObject* parent, const std::string& name) {
    GameObject* o = GameObject::Create(name);
    if (parent)
        o->transform.SetParent(&parent->transform);
    return o;
}

// The level list over `manager`'s levels, as the menu builds it; returns the list's content.
GameObject* MakeLevelList(LvManager* manager) {
    GameObject* root = GameObject::Create("LevelList");
    // Kept inactive until the selector has its manager and scroll view, which it needs when it
    // starts.
    root->SetActive(false);
    GameObject* view = Child(root, "ScrollView");
    GameObject* content = Child(view, "Content");
    // This single item is the template: the selector makes an entry from it for each level that
    // can be played, and then the template goes away.
    GameObject* item = Child(content, "Item");
    GameObject* button = Child(item, "Button");
    button->AddComponent<Button>();
    Child(button, "Label")->AddComponent<UIText>();
    auto* selector = root->AddComponent<levelSelector>();
    selector->list = manager;
    selector->itemScrollView = view;
    root->SetActive(true);
    return content;
}

}  // namespace

TEST(LevelList, AnEmptyPlaceHasNoButtonAndTheOthersKeepTheirNumbers) {
    TestWorld w;
    const std::string dir = FileUtil::MakeTempDir("level-list");
    const std::string good = FileUtil::Join(LevelFile::DefaultFolder(), "Level 001.json");
    const std::string bad = FileUtil::Join(dir, "Level 002.json");
    FileUtil::WriteAtomic(bad, "{");
    // Has to be in force before the scene loads, since the manager picks up its levels there.
    LevelFile::ScopedLevelList levels({good, bad, good});
    w->LoadSceneNow("Win");
    LvManager* manager = FindObjectOfType<LvManager>();
    ASSERT_NE(manager, nullptr);
    GameObject* content = MakeLevelList(manager);
    w->Step();

    // Three places give two entries. The second entry sits at child 1 but is named and numbered
    // after its place in the list, 3, and its click stores index 2.
    ASSERT_EQ(content->transform.childCount(), 2);
    EXPECT_NE(content->transform.GetChild(0)->Find("Level1"), nullptr);
    Transform* third = content->transform.GetChild(1)->Find("Level3");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetChild(0)->gameObject()->GetComponent<UIText>()->text, "3");
    third->gameObject()->GetComponent<Button>()->Click();
    w->Step();
    EXPECT_EQ(PlayerPrefs::GetInt("Level", -1), 2);
    FileUtil::RemoveAll(dir);
}

TEST(LevelList, OneButtonPerLevelLabelledFromOneAndButtonKLoadsIndexKMinusOne) {
    TestWorld w;
    const std::string file = FileUtil::Join(LevelFile::DefaultFolder(), "Level 001.json");
    LevelFile::ScopedLevelList levels(std::vector<std::string>(30, file));
    w->LoadSceneNow("Win");  // any scene with a level manager and no level
    LvManager* manager = FindObjectOfType<LvManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->levelList.size(), 30u);

    GameObject* content = MakeLevelList(manager);
    w->Step();

    ASSERT_EQ(content->transform.childCount(), 30) << "the template is gone";
    // The first two and the last, to catch a count that is off by one at either end.
    for (int k : {1, 2, 30}) {
        Transform* b = content->transform.GetChild(k - 1)->Find("Level" + std::to_string(k));
        ASSERT_NE(b, nullptr) << k;
        EXPECT_EQ(b->GetChild(0)->gameObject()->GetComponent<UIText>()->text, std::to_string(k));
    }
    // Child 6 is the button labelled 7, which loads index 6.
    content->transform.GetChild(6)->GetChild(0)->gameObject()->GetComponent<Button>()->Click();
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Playing Scene");
    EXPECT_EQ(PlayerPrefs::GetInt("Level", -1), 6);
}

TEST(LevelList, TheHiddenOpenerShowsOnTheThirdTapNotTheSecond) {
    TestWorld w;
    GameObject* o = GameObject::Create("Cheat");
    o->SetActive(false);
    auto* cheat = o->AddComponent<CheatSelectLV>();
    cheat->cheatBtn = Child(nullptr, "LevelsReveal")->AddComponent<Button>();
    cheat->target = Child(nullptr, "Levels")->AddComponent<Button>();
    o->SetActive(true);
    w->Step();
    // The target starts out active and is hidden by the component itself.
    EXPECT_FALSE(cheat->target->gameObject()->activeSelf());
    // The fourth tap shows that the target stays open and does not toggle back.
    for (int tap = 1; tap <= 4; ++tap) {
        cheat->cheatBtn->Click();
        w->Step();
        EXPECT_EQ(cheat->target->gameObject()->activeSelf(), tap >= 3) << "tap " << tap;
    }
}

TEST(SwipeMenu, FivePagesEaseTowardsTheNearestAndFewerThanTwoDoNothing) {
    TestWorld w;
    GameObject* bar = GameObject::Create("Bar");
    auto* scrollbar = bar->AddComponent<Scrollbar>();
    GameObject* carousel = GameObject::Create("Carousel");
    auto* menu = carousel->AddComponent<SwipeMenu>();
    menu->scrollBar = bar;
    GameObject* only = Child(carousel, "Page0");

    scrollbar->SetValue(0.3f);
    // Both the bar and the menu's own position are set to 0.3, so they agree before the first
    // frame.
    menu->scrollPos = 0.3f;
    w->Step(3);
    EXPECT_FLOAT_EQ(scrollbar->value(), 0.3f) << "one page: nothing to page between";
    EXPECT_EQ(only->transform.localScale, Vector3(1.0f));

    for (int i = 1; i < 5; ++i) Child(carousel, "Page" + std::to_string(i));
    w->Step();
    // Five pages are spaced 1 / (5 - 1) apart. With a single page that divisor would be zero,
    // which is why fewer than two are left alone.
    EXPECT_EQ(menu->pos, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    // One frame covers a tenth of the way to the nearest page: from 0.3 towards 0.25 that is
    // 0.295.
    EXPECT_NEAR(scrollbar->value(), 0.3f + (0.25f - 0.3f) * 0.1f, 1e-6);
    w->Step(120);
    EXPECT_NEAR(scrollbar->value(), 0.25f, 1e-3);
    // The page in view settles at full size and its neighbour at 0.8.
    EXPECT_NEAR(carousel->transform.GetChild(1)->localScale.x, 1.0f, 1e-3);
    EXPECT_NEAR(carousel->transform.GetChild(0)->localScale.x, 0.8f, 1e-3);
    // The z scale of a page out of view is exactly zero, not 0.8: only x and y follow the page
    // size.
    EXPECT_EQ(carousel->transform.GetChild(3)->localScale.z, 0.0f);
}

TEST(RandomImg, ThreeSpritesNeverShowTheThird) {
    std::set<std::string> shown;
    // Each seed gets its own world and one pick. Comparing whole sets demands that both "a" and
    // "b" turn up and that "c" does not.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        TestWorld w(WorldOptions{.seed = seed});
        GameObject* o = GameObject::Create("Picture");
        o->SetActive(false);
        auto* random = o->AddComponent<RandomImg>();
        random->icon = o->AddComponent<Image>();
        random->img = {"a", "b", "c"};
        o->SetActive(true);
        w->Step();
        shown.insert(random->icon->sprite);
    }
    EXPECT_EQ(shown, (std::set<std::string>{"a", "b"}));
}

TEST(StoreUIHandler, TheShopLiftsThePreviewWhenItOpensAndSetsItBackWhenItCloses) {
    TestWorld w;
    GameObject* hero = GameObject::Create("Preview");
    hero->transform.SetPosition({0.0f, -2.0f, 0.0f});
    GameObject* shop = GameObject::Create("Shop");
    shop->SetActive(false);
    shop->AddComponent<StoreUIHandler>()->player = hero;
    // The second round catches a lift that adds up: from -2 the preview rises by 1.5 to -0.5 each
    // time, whereas a missed reset would start higher.
    for (int opening = 0; opening < 2; ++opening) {
        shop->SetActive(true);
        // Long enough for the lift to have finished before the position is read.
        w->RunFor(0.6);
        EXPECT_NEAR(hero->transform.position().y, -0.5f, 1e-4);
        shop->SetActive(false);
        w->Step();
        EXPECT_NEAR(hero->transform.position().y, -2.0f, 1e-4);
    }
}

TEST(ChangeAnimation, AnIdPlaysItsEntryOnceAndEntryZeroOnlyAfterAnother) {
    TestWorld w;
    GameObject* o = GameObject::Create("Preview");
    o->SetActive(false);
    auto* skeleton = o->AddComponent<SkeletonAnimation>();
    auto* change = o->AddComponent<ChangeAnimation>();
    change->list_aniName = {"idle", "attack", "win"};
    o->SetActive(true);
    struct Step {
        int id;
        std::vector<std::string> history;
    };
    // Each history is the complete list of animations played so far, not just what the current row
    // added.
    const std::vector<Step> steps = {
        {0, {}},                         // id_old starts at 0: nothing to change
        {2, {"win"}},                    //
        {2, {"win"}},                    // the same id does not restart it
        {7, {"win"}},                    // outside the list: ignored
        {0, {"win", "idle"}},            // now 0 differs from the last shown
        {1, {"win", "idle", "attack"}},  //
    };
    for (const Step& s : steps) {
        change->id = s.id;
        w->Step();
        EXPECT_EQ(skeleton->history, s.history) << "id " << s.id;
    }
}
