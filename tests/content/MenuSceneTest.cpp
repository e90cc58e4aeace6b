// The "Menu" scene as a player meets it: every button by the name the tools press, the panels
// they open, and a purchase carried into the next level.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "game/battlefield/Player.h"
#include "game/economy/BackgroundMusic.h"
#include "game/economy/GameManager.h"
#include "game/match/LvManager.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "platform/ui/ButtonLookup.h"
#include "platform/ui/UI.h"
#include "tests/common/TestWorld.h"

namespace {

class MenuScene : public ::testing::Test {
protected:
    TestWorld w;

    void Open() {
        w->LoadSceneNow("Menu");
        w->RunFor(0.6);  // the side buttons slide in
    }
    // Presses the button as --tap does and lets half a second pass.
    void Press(const std::string& name) {
        Button* b = ButtonLookup::Find(name);
        ASSERT_NE(b, nullptr) << "no active button " << name;
        b->Click();
        w->RunFor(0.5);
    }
    static bool Shown(const std::string& name) { return ButtonLookup::Find(name) != nullptr; }
};

TEST_F(MenuScene, EveryPanelOpensFromItsNamedButtonAndClosesBackToTheMenu) {
    Open();
    for (const char* name : {"Play", "Shop", "Spin", "Settings", "LevelsReveal"})
        EXPECT_TRUE(Shown(name)) << name;
    EXPECT_FALSE(Shown("Levels")) << "hidden until revealed";
    struct Panel {
        const char* opener;
        std::vector<std::string> inside;
    };
    const std::vector<Panel> panels = {
        {"Shop", {"Buy0", "Equip0", "Buy24", "Equip24", "TabGems", "Close"}},
        {"Spin", {"FreeSpin", "AdSpin", "Close"}},
        {"Settings", {"Music", "Sound", "Vibration", "Close"}},
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.opener);
        Press(p.opener);
        for (const auto& name : p.inside) EXPECT_TRUE(Shown(name)) << name;
        EXPECT_FALSE(Shown("Play")) << "the menu's own buttons give way to the panel";
        Press("Close");
        EXPECT_TRUE(Shown("Play"));
        EXPECT_FALSE(Shown(p.inside.front()));
    }
    for (int tap = 0; tap < 3; ++tap) Press("LevelsReveal");
    Press("Levels");
    const int count = static_cast<int>(FindObjectOfType<LvManager>()->levelList.size());
    ASSERT_GT(count, 1);
    EXPECT_TRUE(Shown("Level1"));
    EXPECT_TRUE(Shown("Level" + std::to_string(count)));
    EXPECT_FALSE(Shown("Level" + std::to_string(count + 1)));
    Press("Level2");
    EXPECT_EQ(w->activeSceneName(), "Playing Scene");
    EXPECT_EQ(PlayerPrefs::GetInt("Level", -1), 1);
}

TEST_F(MenuScene, ASkinBoughtAndEquippedInTheShopIsWornInTheNextLevelAndTheMusicPlaysThroughout) {
    const std::string file = FileUtil::Join(Application::persistentDataPath(), "player.txt");
    ASSERT_EQ(FileUtil::WriteAtomic(file, R"({"coin":300})"), "");
    Open();
    ASSERT_TRUE(BackgroundMusic::backgroundMusic);
    AudioSource* music = BackgroundMusic::backgroundMusic->BGM.get();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());

    Press("Shop");
    Press("Buy5");  // the pistol, 300 coins
    Press("Buy5");
    EXPECT_EQ(GameManager::Instance->Coins, 0);
    Press("Equip5");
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
        if (c.settings.empty())
            ASSERT_TRUE(FileUtil::MakeDirs(FileUtil::Join(path, "inside")));
        else
            ASSERT_TRUE(FileUtil::WriteAtomic(path, c.settings).empty());
        {
            TestWorld w(WorldOptions{.dataDir = dir});
            w->LoadSceneNow("Menu");
            w->RunFor(0.6);
            GameObject* notice = GameObject::Find("SavedDataNotice");
            ASSERT_EQ(notice != nullptr, c.detail != nullptr);
            if (notice) {
                Transform* detail = notice->transform.Find("Message2");
                ASSERT_NE(detail, nullptr);
                EXPECT_EQ(detail->gameObject()->GetComponent<UIText>()->text, c.detail);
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
