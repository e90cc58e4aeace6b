// The "Menu" scene as a player meets it: every button by the name the tools press, the panels
// they open, and a purchase carried into the next level.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>

#include "content/MenuPanels.h"
#include "game/battlefield/Player.h"
#include "game/economy/BackgroundMusic.h"
#include "game/economy/GameManager.h"
#include "game/economy/ShopController.h"
#include "game/match/LvManager.h"
#include "platform/FileUtil.h"
#include "platform/MainThread.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "platform/ui/ButtonLookup.h"
#include "platform/ui/UI.h"
#include "tests/common/TestWorld.h"

namespace {

// Gives every test a world of its own. Open comes before any Press, since a button can be found
// just while its scene is loaded and it is active.
class MenuScene : public ::testing::Test {
protected:
    TestWorld w;

    void Open() {
        w->LoadSceneNow("Menu");
        w->RunFor(0.6);  // the side buttons slide in
    }
    // Presses the button as --tap does and lets half a second pass.
    void Press(const std::string& name) {
        // A failed ASSERT in a helper returns from the helper alone. The test goes on, so a later
        // check may fail as a consequence of the missing button.
        Button* b = ButtonLookup::Find(name);
        ASSERT_NE(b, nullptr) << "no active button " << name;
        b->Click();
        w->RunFor(0.5);
    }
    // The lookup finds active buttons, so one on a closed panel counts as not shown although its
    // object may still exist.
    static bool Shown(const std::string& name) { return ButtonLookup::Find(name) != nullptr; }
    // Three taps on the title.
    void RevealHidden() {
        for (int tap = 0; tap < 3; ++tap) Press("LevelsReveal");
    }
};

TEST_F(MenuScene, EveryPanelOpensFromItsNamedButtonAndClosesBackToTheMenu) {
    Open();
    EXPECT_TRUE(Shown("Play"));
    // Goes through the same table that the menu's panels are listed in, so a new row is covered
    // without a change here. Each turn ends with the panel closed, which the next needs because an
    // open panel hides the openers.
    for (const MenuPanel& row : MenuPanel::All()) {
        SCOPED_TRACE(row.name);
        if (row.hidden) {
            EXPECT_FALSE(Shown(row.name)) << "hidden until revealed";
            RevealHidden();
        }
        Press(row.name);
        GameObject* panel = GameObject::Find(row.PanelName());
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(Shown("Play")) << "the menu's own buttons give way to the panel";
        Press("Close");
        // Uses the pointer taken while the panel was open: closing deactivates the panel and does
        // not destroy it.
        EXPECT_FALSE(panel->activeInHierarchy());
        EXPECT_TRUE(Shown("Play"));
    }
    Press("Levels");
    // Tiles are numbered from 1, so the last is Level followed by the count, and the next number
    // must not exist.
    const int count = static_cast<int>(FindObjectOfType<LvManager>()->levelList.size());
    ASSERT_GT(count, 1);
    EXPECT_TRUE(Shown("Level1"));
    EXPECT_TRUE(Shown("Level" + std::to_string(count)));
    EXPECT_FALSE(Shown("Level" + std::to_string(count + 1)));
    Press("Level2");
    EXPECT_EQ(w->activeSceneName(), "Playing Scene");
    // The stored level counts from zero, so the tile Level2 stores 1. The default of -1 tells a
    // missing entry from level 0.
    EXPECT_EQ(PlayerPrefs::GetInt("Level", -1), 1);
}

// The README's list of the names the tools press is the menu as built: its own buttons, the
// openers and every button of every panel (a numbered one, "Buy3", as "Buy<i>").
TEST_F(MenuScene, TheReadmeNamesEveryButtonOfTheMenuAndItsPanels) {
    // A README that cannot be read becomes an empty text, which then fails at the search for the
    // section below.
    const std::string readme = FileUtil::ReadText(std::string(TH_REPO_DIR) + "/README.md").value_or("");
    const size_t from = readme.find("Names that stay: menu");
    const size_t to = readme.find("; in a level", from);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Matches a name in backquotes with an optional one-letter placeholder. Any letter becomes
    // <n>, so Buy<i> is listed as Buy<n>.
    const std::regex quoted("`([A-Za-z]+)(<[a-z]>)?`");
    std::set<std::string> listed;
    for (auto it = std::sregex_iterator(readme.begin() + from, readme.begin() + to, quoted);
         it != std::sregex_iterator(); ++it)
        listed.insert((*it)[1].str() + ((*it)[2].matched ? "<n>" : ""));

    std::set<std::string> built;
    auto collect = [&](GameObject* root) {
        ASSERT_NE(root, nullptr);
        // The argument true takes in inactive buttons as well, so those hidden at the moment are
        // still counted.
        for (Button* b : root->GetComponentsInChildren<Button>(true)) {
            const std::string& name = b->gameObject()->name;
            // Finds where trailing digits begin. In Buy3 the last character that is not a digit is
            // at 2, so digits is 3, short of the length 4, and the name becomes Buy<n>. For Close
            // it equals the length and the name stays whole.
            const size_t digits = name.find_last_not_of("0123456789") + 1;
            built.insert(digits == name.size() ? name : name.substr(0, digits) + "<n>");
        }
    };
    Open();
    RevealHidden();
    collect(GameObject::Find("Home"));
    for (const MenuPanel& row : MenuPanel::All()) {
        Press(row.name);
        collect(GameObject::Find(row.PanelName()));
        Press("Close");
    }
    // Equality works both ways: a button missing from the README fails, and so does a listed name
    // that no button bears.
    EXPECT_EQ(listed, built);
}

// Each amount of the wheel is drawn upright: its box lies inside its own slice, clear of the
// slice's borders, so no number reads across two slices.
TEST_F(MenuScene, EveryWheelAmountSitsInsideItsSlice) {
    Open();
    Press("Spin");
    GameObject* wheel = GameObject::Find("Wheel");
    ASSERT_NE(wheel, nullptr);
    const Vector3 c = wheel->transform.position();
    const float radius = wheel->GetComponent<UIRect>()->size.x * 0.5f;
    const float pi = 3.14159265f;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        Transform* t = wheel->transform.Find("Amount" + std::to_string(i));
        ASSERT_NE(t, nullptr);
        const Vector3 at = t->position();
        const Vector2 half = t->gameObject()->GetComponent<UIRect>()->size * 0.5f;
        // Eight slices of 45 degrees, counted counterclockwise from the top: slice 0 is centred on
        // 90 degrees and slice 1 on 135. Its borders lie pi/8, or 22.5 degrees, to either side.
        const float middle = pi / 180.0f * (90.0f + 45.0f * static_cast<float>(i));
        for (Vector2 corner : {Vector2(-1, -1), Vector2(-1, 1), Vector2(1, -1), Vector2(1, 1)}) {
            // The corner relative to the wheel's centre. The box is taken as upright, so its half
            // sizes apply directly along x and y.
            const Vector2 p{at.x + corner.x * half.x - c.x, at.y + corner.y * half.y - c.y};
            // The corner's side of each border line through the centre, in units from it.
            for (float border : {middle - pi / 8.0f, middle + pi / 8.0f}) {
                const float inward = border < middle ? 1.0f : -1.0f;
                // Signed distance from the border line, positive on the slice's side. The normal
                // (-sin, cos) points counterclockwise, which is inward for the lower border, and
                // `inward` flips it for the upper one. For slice 0 and the point (0, 100), the
                // border at 67.5 degrees gives cos(67.5) * 100, about 38.3, and the one at 112.5
                // gives the same.
                const float distance = inward * (-std::sin(border) * p.x + std::cos(border) * p.y);
                EXPECT_GT(distance, 4.0f) << "corner " << p.x << "," << p.y;
            }
            // The outer tenth of the radius must stay free too, so amounts keep off the rim.
            EXPECT_LT(std::hypot(p.x, p.y), radius * 0.9f);
        }
    }
}

TEST_F(MenuScene, TheVideoSpinIsOfferedOnlyAsASpinAgain) {
    Open();
    Press("Spin");
    EXPECT_TRUE(Shown("FreeSpin"));
    EXPECT_FALSE(Shown("AdSpin")) << "before the first spin there is only the free one";
    Press("FreeSpin");
    // Lets the wheel come to rest before the result is read.
    w->RunFor(6.0);
    EXPECT_TRUE(Shown("AdSpin"));
    GameObject* won = GameObject::Find("WonText");
    ASSERT_NE(won, nullptr);
    EXPECT_TRUE(won->activeInHierarchy());
    // Position 0 makes this a test of the beginning of the text, so the prize itself may differ.
    EXPECT_EQ(won->GetComponent<UIText>()->text.rfind("You won ", 0), 0u)
        << won->GetComponent<UIText>()->text;
}

TEST_F(MenuScene, TheLevelListMarksThePassedLevelsAndTheCurrentOne) {
    // Set before the menu opens. Counted from zero, 2 is the third level, so levels 1 and 2 are
    // passed and 3 is the current one.
    PlayerPrefs::SetInt("Level", 2);
    Open();
    RevealHidden();
    Press("Levels");
    struct Case {
        int number;
        const char* sprite;
        bool done;
    };
    for (const Case& c : {Case{1, "side_green", true}, Case{2, "side_green", true},
                          Case{3, "side_orange", false}, Case{4, "level_tile", false}}) {
        SCOPED_TRACE(c.number);
        Button* tile = ButtonLookup::Find("Level" + std::to_string(c.number));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->GetComponent<Image>()->sprite, c.sprite);
        Transform* mark = tile->transform().Find("Done");
        // Every tile has the mark as a child, and passing a level switches it on. That is why the
        // test reads activeSelf and not whether the child exists.
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->gameObject()->activeSelf(), c.done);
    }
}

TEST_F(MenuScene, AWeaponTriedOnInTheShopGoesWhenTheShopCloses) {
    Open();
    // Looks the preview up again at each call, so it reads the skin worn at that moment.
    auto skin = [] { return GameObject::Find("HeroPreview")->GetComponent<SkeletonAnimation>()->skin; };
    const std::string equipped = skin();
    Press("Shop");
    // Pressed without buying first: the skin is shown on the preview, but closing the shop has to
    // bring back the one noted above.
    Press("Equip5");
    EXPECT_EQ(skin(), "Skin_Pistol") << "tried on";
    Press("Close");
    EXPECT_EQ(skin(), equipped) << "the menu hero wears what the level will";
}

// A price the wallet cannot pay looks so, and a tap on it is answered: the button shakes and
// the shop says what is missing; nothing is bought.
TEST_F(MenuScene, APriceThatCannotBePaidLooksSoAndATapOnItIsAnswered) {
    const std::string file = FileUtil::Join(Application::persistentDataPath(), "player.txt");
    // The save must be there before the menu opens, so that the wallet starts with many coins and
    // no gems.
    ASSERT_EQ(FileUtil::WriteAtomic(file, R"({"coin":100000,"gem":0})"), "");
    Open();
    Press("Shop");
    auto* shop = FindObjectOfType<ShopController>();
    ASSERT_NE(shop, nullptr);
    int gemItem = -1, coinItem = -1;
    // Takes the first item of each currency, starting at index 1. A result of -1 means that none
    // was found.
    for (size_t i = 1; i < shop->weaponItem.size(); ++i) {
        if (shop->weaponItem[i].gem && gemItem < 0)
            gemItem = static_cast<int>(i);
        if (!shop->weaponItem[i].gem && coinItem < 0)
            coinItem = static_cast<int>(i);
    }
    ASSERT_GE(gemItem, 0);
    ASSERT_GE(coinItem, 0);
    auto price = [](int i) {
        return ButtonLookup::Find("Buy" + std::to_string(i))
            ->transform()
            .Find("Price")
            ->gameObject()
            ->GetComponent<UIText>();
    };
    const Color red = shop->unaffordableColor;
    auto same = [](Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    EXPECT_TRUE(same(price(gemItem)->color, red)) << "no gems for it";
    EXPECT_FALSE(same(price(coinItem)->color, red)) << "the coins are there";

    Button* buy = ButtonLookup::Find("Buy" + std::to_string(gemItem));
    const float x = buy->transform().localPosition.x;
    // Clicked directly because Press would let half a second go by, and the shake has to be caught
    // while it runs.
    buy->Click();
    w->RunFor(0.12);
    EXPECT_NE(buy->transform().localPosition.x, x) << "the button shakes";
    GameObject* notice = GameObject::Find("NotEnough");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->activeInHierarchy());
    EXPECT_EQ(notice->GetComponent<UIText>()->text, "Not enough gems");
    w->RunFor(2.0);
    // An exact comparison: the button must return to the stored position itself, so that repeated
    // taps cannot make it drift.
    EXPECT_EQ(buy->transform().localPosition.x, x) << "and stands where it stood";
    EXPECT_FALSE(notice->activeInHierarchy());
    EXPECT_TRUE(buy->interactable) << "not bought";
}

TEST_F(MenuScene, ASkinBoughtAndEquippedInTheShopIsWornInTheNextLevelAndTheMusicPlaysThroughout) {
    const std::string file = FileUtil::Join(Application::persistentDataPath(), "player.txt");
    // Exactly the price of the pistol, so the purchase empties the wallet.
    ASSERT_EQ(FileUtil::WriteAtomic(file, R"({"coin":300})"), "");
    Open();
    ASSERT_TRUE(BackgroundMusic::backgroundMusic);
    // Kept as a raw pointer to compare after the scene change. The same object still playing means
    // that the music was not started anew by the level.
    AudioSource* music = BackgroundMusic::backgroundMusic->BGM.get();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());

    Press("Shop");
    Press("Buy5");  // the pistol, 300 coins
    // A second press on an item already owned. The empty wallet and the single 5 in the saved list
    // below show that it had no further effect.
    Press("Buy5");
    EXPECT_EQ(GameManager::Instance->Coins, 0);
    Press("Equip5");
    // If there is no file this parses an empty object, so the checks below fail on missing values
    // instead of the parser throwing.
    auto saved = nlohmann::json::parse(FileUtil::ReadText(file).value_or("{}"));
    EXPECT_EQ(saved["coin"], 0);
    EXPECT_EQ(saved["skinEquip"], "Skin_Pistol");
    EXPECT_EQ(saved["unlockedWeaponItemsID"], nlohmann::json::array({5}));
    Press("Close");
    Press("Play");
    ASSERT_EQ(w->activeSceneName(), "Playing Scene");
    Player* hero = FindObjectOfType<Player>();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetComponent<SkeletonAnimation>()->skin, "Skin_Pistol");
    EXPECT_EQ(BackgroundMusic::backgroundMusic->BGM.get(), music) << "the same song goes on";
    EXPECT_TRUE(music->isPlaying());
}

}  // namespace

namespace {

// Stored progress the game could not use as it was is not passed over in silence: the menu says
// so once a run, and whether this game is being saved at all.
TEST(MenuSavedDataNotice, StoredProgressThatCouldNotBeReadIsToldOnceARun) {
    struct Case {
        const char* what;
        std::string settings;  // empty: a folder in the file's place
        const char* detail;    // null: no notice
    };
    const std::vector<Case> cases = {
        {"a whole store", R"({"ints":{"Level":2},"floats":{},"strings":{}})", nullptr},
        {"a damaged entry", R"({"ints":{"Level":"two"}})", "A copy of it was kept."},
        {"an unreadable store", "", "It is kept safe, but this game will not be saved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = FileUtil::MakeTempDir("menu-notice");
        const std::string path = FileUtil::Join(dir, "settings.json");
        // With no text given, a directory is made at the path of settings.json itself, so it
        // exists but cannot be read as a file.
        if (c.settings.empty())
            ASSERT_TRUE(FileUtil::MakeDirs(FileUtil::Join(path, "inside")));
        else
            ASSERT_TRUE(FileUtil::WriteAtomic(path, c.settings).empty());
        {
            // The inner braces close the world before its data folder is deleted.
            TestWorld w(WorldOptions{.dataDir = dir});
            w->LoadSceneNow("Menu");
            w->RunFor(0.6);
            GameObject* notice = GameObject::Find("SavedDataNotice");
            // Compares two yes-or-no answers, so a notice that should not be there fails just as a
            // missing one does.
            ASSERT_EQ(notice != nullptr, c.detail != nullptr);
            if (notice) {
                Transform* detail = notice->transform.Find("Message2");
                ASSERT_NE(detail, nullptr);
                EXPECT_EQ(detail->gameObject()->GetComponent<UIText>()->text, c.detail);
                // Opens the menu again in the same world, which counts as the same run.
                w->LoadSceneNow("Menu");
                w->RunFor(0.6);
                EXPECT_EQ(GameObject::Find("SavedDataNotice"), nullptr)
                    << "told once a run, not at every visit";
            }
        }
        FileUtil::RemoveAll(dir);
    }
}

}  // namespace

namespace {

// A panel covers the menu it was opened in, and no other world's: a tool or a test may run
// two worlds at once.
TEST(MenuSceneWorlds, APanelCoversOnlyTheMenuItOpensIn) {
    TestWorld first;
    first->LoadSceneNow("Menu");
    first->RunFor(0.6);
    // Find takes no world, so the first menu's objects are looked up before the second world
    // exists.
    GameObject* firstHome = GameObject::Find("Home");
    Button* shop = ButtonLookup::Find("Shop");
    ASSERT_NE(firstHome, nullptr);
    ASSERT_NE(shop, nullptr);
    TestWorld second;
    second->LoadSceneNow("Menu");
    second->RunFor(0.6);
    GameObject* secondHome = GameObject::Find("Home");
    ASSERT_NE(secondHome, nullptr);

    // The click is posted and runs during first->Step(), so it happens inside the first world.
    // Clicked directly, it would run outside that step, after the second world was made and
    // stepped.
    MainThread::Post([shop] { shop->Click(); });
    first->Step();
    EXPECT_FALSE(firstHome->activeSelf()) << "the shop covers its own menu";
    EXPECT_TRUE(secondHome->activeSelf()) << "and leaves the other world's alone";
}

}  // namespace
