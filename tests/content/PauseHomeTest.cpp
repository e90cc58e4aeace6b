// The way out of a level and of the win screen: the pause button and the back key stop the
// game and offer resume, the settings and the menu; a level left for the menu is not counted
// and the wallet keeps what it held; the win screen goes home once the level is counted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TovrenSdk/SdkState.h"
#include "game/battlefield/Player.h"
#include "game/economy/GameManager.h"
#include "game/match/LvManager.h"
#include "game/match/PauseMenu.h"
#include "platform/Camera.h"
#include "platform/PlayerPrefs.h"
#include "platform/ui/ButtonLookup.h"
#include "platform/ui/PointerHit.h"
#include "tests/common/SdkSettings.h"
#include "tests/common/TestWorld.h"

namespace {

// Buttons are looked up by name among the active ones and clicked, with a frame stepped after, so
// the tests go through the interface as a player would. The SDK state is reset before and after,
// which keeps the settings made here out of other tests.
class PauseHome : public ::testing::Test {
protected:
    TestWorld w;

    void SetUp() override {
        Tovren::SdkState::Reset();
        ConfigureSdk("freeAds=true");
    }
    void TearDown() override { Tovren::SdkState::Reset(); }

    // The level is stored before the scene loads so that the scene starts on it. The number counts
    // from zero: a stored 3 is shown in the menu as "Level 4".
    void Play(int level) {
        PlayerPrefs::SetInt("Level", level);
        w->LoadSceneNow("Playing Scene");
        w->RunFor(0.5);
    }
    void Press(const std::string& name) {
        Button* b = ButtonLookup::Find(name);
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // with the failure recorded and the click skipped.
        ASSERT_NE(b, nullptr) << "no active button " << name;
        b->Click();
        w->Step();
    }
    void Back() {
        w->BackKey();
        w->Step();
    }
    static bool Shown(const std::string& name) { return ButtonLookup::Find(name) != nullptr; }
    // Which of the pause layers shows: the level ("Pause"), the pause panel, or its settings.
    static std::string Layer() {
        // The settings are tested first, so they win even where buttons of the panel beneath are
        // still active. The panel needs all three of its buttons to count as "paused".
        if (Shown("Music"))
            return "settings";
        if (Shown("Resume") && Shown("PauseSettings") && Shown("Home"))
            return "paused";
        if (Shown("Pause"))
            return "level";
        return "none";
    }
};

TEST_F(PauseHome, ThePauseButtonStopsTheLevelUntilResumed) {
    Play(0);
    EXPECT_EQ(Layer(), "level");
    Press("Pause");
    EXPECT_EQ(Layer(), "paused");
    EXPECT_FALSE(Shown("Pause"));
    EXPECT_EQ(w->timeScale(), 0.0f);
    const double at = w->time();
    // RunFor goes on stepping while the time scale is 0. The game clock must not move at all,
    // hence the exact comparison of doubles.
    w->RunFor(5.0);
    EXPECT_EQ(w->time(), at) << "no game time passes, so no fight goes on";
    // The hero cannot be picked up through the pause panel.
    Player* hero = FindObjectOfType<Player>();
    ASSERT_NE(hero, nullptr);
    Vector2 onHero(Camera::main()->WorldToScreenPoint(hero->transform().position()));
    EXPECT_TRUE(PointerHit::Interface(*w, onHero).blocked);

    Press("Resume");
    EXPECT_EQ(Layer(), "level");
    EXPECT_EQ(w->timeScale(), 1.0f);
    w->RunFor(1.0);
    EXPECT_GT(w->time(), at);
}

TEST_F(PauseHome, TheBackKeyStepsBackOneLayerAtATime) {
    Play(0);
    struct Step {
        const char* action;  // "back" or a button
        const char* layer;   // what shows after it
        float timeScale;
    };
    // The rows are one continuous walk in a single world, each starting from the layer the row
    // before left, so their order matters. Back and "Close" both lead from the settings to the
    // panel, where time stays stopped.
    const std::vector<Step> steps = {
        {"back", "paused", 0.0f},  {"back", "level", 1.0f},
        {"Pause", "paused", 0.0f}, {"PauseSettings", "settings", 0.0f},
        {"back", "paused", 0.0f},  {"PauseSettings", "settings", 0.0f},
        {"Close", "paused", 0.0f}, {"Resume", "level", 1.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        if (std::string(s.action) == "back")
            Back();
        else
            Press(s.action);
        EXPECT_EQ(Layer(), s.layer);
        EXPECT_EQ(w->timeScale(), s.timeScale);
    }
}

TEST_F(PauseHome, HomeFromAPausedLevelKeepsTheLevelAndTheWallet) {
    PlayerPrefs::SetInt("Level", 3);
    Play(3);
    ASSERT_TRUE(GameManager::Instance);
    GameManager::Instance->AddCoins(70);
    const int coins = GameManager::Instance->Coins;
    Press("Pause");
    Press("Home");
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Menu");
    EXPECT_EQ(w->timeScale(), 1.0f) << "the menu runs at normal speed";
    EXPECT_EQ(PlayerPrefs::GetInt("Level", -1), 3) << "a level left is not counted";
    w->RunFor(0.6);
    ASSERT_TRUE(GameManager::Instance);
    EXPECT_EQ(GameManager::Instance->Coins, coins);
    EXPECT_EQ(FindObjectOfType<LvManager>()->lv->text, "Level 4");
}

TEST_F(PauseHome, ALevelThatGoesWhilePausedLeavesTheNextSceneRunning) {
    Play(0);
    Press("Pause");
    // Neither Resume nor Home is pressed, so the time scale has to be put back by the paused
    // level's going.
    w->LoadSceneNow("Lose");
    EXPECT_EQ(w->timeScale(), 1.0f);
}

TEST_F(PauseHome, TheWinScreenGoesHomeWithTheFreeButtonAndCountsTheLevel) {
    PlayerPrefs::SetInt("Level", 4);
    w->LoadSceneNow("Win");
    // The two runs bracket the moment the buttons appear: hidden after 1.4 s, there after 1.6 s.
    w->RunFor(1.4);
    EXPECT_FALSE(Shown("Home")) << "held back with NO, THANKS";
    w->RunFor(0.2);
    ASSERT_TRUE(Shown("NoThanksButton"));
    Press("Home");
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Menu");
    // The stored 4 becomes 5, and the menu, counting from one, shows "Level 6".
    EXPECT_EQ(PlayerPrefs::GetInt("Level", -1), 5);
    w->RunFor(0.6);
    EXPECT_EQ(FindObjectOfType<LvManager>()->lv->text, "Level 6");
}

TEST_F(PauseHome, PastTheLastLevelTheMenuNamesTheLastOne) {
    w->LoadSceneNow("Menu");
    const int count = static_cast<int>(FindObjectOfType<LvManager>()->levelList.size());
    ASSERT_GT(count, 1);
    // Valid indexes end at count - 1, so this is one past the list. Without a limit the label
    // would read count + 1.
    PlayerPrefs::SetInt("Level", count);
    w->LoadSceneNow("Menu");
    w->RunFor(0.6);
    EXPECT_EQ(FindObjectOfType<LvManager>()->lv->text, "Level " + std::to_string(count));
}

}  // namespace
