/*
 * Checks how the stored "Level" index, the level list and the outcome of an ad decide which scene
 * comes next and what is paid. The usual path is to install a level list, store an index, load a
 * scene and step it, call an LvManager operation, end the ad by hand, step again and read the
 * result. The index counts from zero, while labels show index plus one. A scene change becomes
 * visible only after the next step, so coins are often read before that step and the scene name
 * after it.
 */
#include "game/match/LvManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/LevelFile.h"
#include "game/battlefield/Player.h"
#include "game/economy/GameManager.h"
#include "game/match/BattleController.h"
#include "game/match/BonusWheel.h"
#include "game/match/PlayerController.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "tests/common/TestWorld.h"
#include "tests/game/economy/ScriptedAds.h"

namespace {

// The base fixture supplies `ads`, whose requests stay pending until the test ends them. That lets
// a test look at the game while an ad is showing.
class LevelFlowTest : public WithScriptedAds {
protected:
    TestWorld w;
    // Declared after the world, so the list override is lifted before the world is destroyed.
    std::optional<LevelFile::ScopedLevelList> levels;

    // With interstitials held, LoadNext and Loadlevel wait for CloseInterstitials whenever the
    // pacing rules let an ad show.
    LevelFlowTest() { ads->holdInterstitials = true; }

    // A level list of `count` copies of the first shipped level.
    void UseLevels(int count) {
        const std::string file = FileUtil::Join(LevelFile::DefaultFolder(), "Level 001.json");
        // emplace destroys an override that is already in place before it builds the new one, so
        // two never overlap.
        levels.emplace(std::vector<std::string>(static_cast<size_t>(count), file));
    }
    // The index has to be stored before the scene loads, because the level is created during
    // loading.
    void Load(const std::string& scene, int level) {
        PlayerPrefs::SetInt("Level", level);
        w->LoadSceneNow(scene);
    }
    static LvManager* Manager() { return FindObjectOfType<LvManager>(true); }
    // No test stores -100, so a missing key cannot be mistaken for a real index, not even for the
    // damaged value -7.
    static int Level() { return PlayerPrefs::GetInt("Level", -100); }
    static int Coins() { return GameManager::Instance ? GameManager::Instance->Coins : -1; }
};

TEST_F(LevelFlowTest, WeaponOfferFromTheEleventhLevelExceptEveryFifthAndPlayWaitsForIt) {
    struct Case {
        int index;
        bool offer;
    };
    // Indices are one below the level number. Index 9 is level 10, still too early; 10 is level
    // 11, the first with an offer; 14 and 19 are levels 15 and 20, left out as multiples of five;
    // 15 is level 16, with an offer again.
    const Case cases[] = {{0, false}, {9, false}, {10, true}, {14, false}, {15, true}, {19, false}};
    // Twenty levels keep the highest case, index 19, inside the list.
    UseLevels(20);
    for (const Case& c : cases) {
        SCOPED_TRACE("Level " + std::to_string(c.index));
        Load("Playing Scene", c.index);
        LvManager* manager = Manager();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->watchAdsToTakeWeapon);
        ASSERT_TRUE(manager->battle);
        EXPECT_NE(GameObject::FindWithTag("LevelPrefab"), nullptr) << "the level is created on loading";
        EXPECT_FALSE(manager->player->canDrag) << "no drag before play starts";

        w->Step();
        EXPECT_EQ(manager->watchAdsToTakeWeapon->activeSelf(), c.offer);
        ASSERT_TRUE(manager->lv);
        EXPECT_EQ(manager->lv->text, "Level " + std::to_string(c.index + 1));
        if (c.offer) {
            // A whole second, not one frame, shows that play is really held back and not just
            // late.
            w->RunFor(1.0);
            EXPECT_FALSE(manager->battle->start) << "play waits while the offer is open";
            EXPECT_TRUE(manager->canMove);
            // Hiding the offer object is all it takes to close the offer: the manager notices in
            // its next frame and starts play.
            manager->watchAdsToTakeWeapon->SetActive(false);
            w->Step();
        }
        // For cases without an offer this is still the first frame after loading, since no further
        // step has been made.
        EXPECT_TRUE(manager->battle->start) << "play starts on the first frame without the offer";
        EXPECT_FALSE(manager->canMove);
    }
}

TEST_F(LevelFlowTest, TheEquippedSkinShowsWithOrWithoutTheOffer) {
    UseLevels(12);
    // The save file has to exist before the scene loads, so that the hero finds the equipped skin
    // in it.
    ASSERT_EQ(FileUtil::WriteAtomic(FileUtil::Join(Application::persistentDataPath(), "player.txt"),
                                    R"({"skinEquip":"Skin_Sword3"})"),
              "");
    // Index 9 loads without the weapon offer and index 10 with it, which covers both ways through
    // the start of a level.
    for (int index : {9, 10}) {
        SCOPED_TRACE(index);
        Load("Playing Scene", index);
        w->Step();
        auto* hero = Manager()->playerController.get();
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->currentSkin, "Skin_Sword3");
    }
}

TEST_F(LevelFlowTest, PastTheLastLevelTheUpdateSceneLoadsUntilAnEarlierLevelIsChosen) {
    UseLevels(3);
    // Three levels have the indices 0 to 2, so 3 is the first one past the end.
    Load("Playing Scene", 3);
    EXPECT_EQ(GameObject::FindWithTag("LevelPrefab"), nullptr);
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Update Scene");

    // Reaching the end is not remembered anywhere: a lower index is enough to play again.
    Load("Playing Scene", 2);
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Playing Scene");
    EXPECT_NE(GameObject::FindWithTag("LevelPrefab"), nullptr);
}

TEST_F(LevelFlowTest, MenuLabelShowsTheNextLevelNumber) {
    w->LoadSceneNow("Menu");  // fresh install: no "Level" key
    w->Step();
    auto* label = GameObject::FindWithTag("LV")->GetComponent<UIText>();
    EXPECT_EQ(label->text, "Level 1");

    Load("Menu", 11);
    w->Step();
    EXPECT_EQ(GameObject::FindWithTag("LV")->GetComponent<UIText>()->text, "Level 12");
}

// A "Level" edited or damaged to the last int is far past every level: it never wraps round.
TEST_F(LevelFlowTest, TheLastIntAsLevelIsPastTheLastLevelAndStaysThere) {
    UseLevels(3);
    Load("Menu", INT_MAX);
    w->Step();
    // Past the end the menu names the last level there is.
    EXPECT_EQ(GameObject::FindWithTag("LV")->GetComponent<UIText>()->text, "Level 3");
    Load("Playing Scene", INT_MAX);
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Update Scene");
    // A next-level operation from a level-end scene keeps it past the end.
    Load("Lose", INT_MAX);
    w->Step();
    // Moving on would normally add one, which overflows at INT_MAX. The index has to stay where it
    // is instead.
    Manager()->LoadNext();
    ads->CloseInterstitials();
    EXPECT_EQ(Level(), INT_MAX);
    // Two frames are needed: the first enters "Playing Scene", and that scene's own first frame
    // finds no level and moves on to "Update Scene".
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Playing Scene");
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Update Scene");
}

// Each operation from the level-end scenes: which scene follows, and where the level index goes.
TEST_F(LevelFlowTest, SceneMovesAfterTheirAds) {
    // One row per operation. A null finishAd marks an operation that moves at once, without an ad.
    struct Case {
        const char* name;
        const char* scene;
        std::function<void(LvManager&)> press;
        std::function<void(ScriptedAds&)> finishAd;
        const char* nextScene;
        int levelAfter;  // from 4
    };
    // Starting from 4, the next and skip operations end on 5, the restarts and plain scene moves
    // keep 4, and LoadIndex(2) replaces the index outright.
    const Case cases[] = {
        {"RestartLevel", "Lose", [](LvManager& m) { m.RestartLevel(); }, nullptr, "Playing Scene", 4},
        {"Loadlevel", "Lose", [](LvManager& m) { m.Loadlevel(); },
         [](ScriptedAds& a) { a.CloseInterstitials(); }, "Playing Scene", 4},
        {"RestartLevelAds", "Lose", [](LvManager& m) { m.RestartLevelAds(); },
         [](ScriptedAds& a) { a.FinishRewarded(true); }, "Playing Scene", 4},
        {"LoadNext", "Win", [](LvManager& m) { m.LoadNext(); },
         [](ScriptedAds& a) { a.CloseInterstitials(); }, "Playing Scene", 5},
        {"LoadNextAds", "Win", [](LvManager& m) { m.LoadNextAds(); },
         [](ScriptedAds& a) { a.FinishRewarded(true); }, "Playing Scene", 5},
        {"SkipAds", "Lose", [](LvManager& m) { m.SkipAds(); }, [](ScriptedAds& a) { a.FinishRewarded(true); },
         "Playing Scene", 5},
        {"LoadMenu", "Win", [](LvManager& m) { m.LoadMenu(); }, nullptr, "Menu", 4},
        {"LoadUpdate", "Lose", [](LvManager& m) { m.LoadUpdate(); }, nullptr, "Update Scene", 4},
        {"LoadIndex", "Menu", [](LvManager& m) { m.LoadIndex(2); }, nullptr, "Playing Scene", 2},
    };
    UseLevels(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Storing 4 and loading again for each row keeps one row's index from carrying over into
        // the next.
        Load(c.scene, 4);
        w->Step();
        c.press(*Manager());
        // The pacing rules may let the interstitial show or skip it; a shown one holds the move
        // until it closes.
        if (c.finishAd && (!ads->rewarded.empty() || !ads->interstitials.empty())) {
            // A step with the ad still open gives a premature move the chance to show itself.
            w->Step();
            EXPECT_EQ(w->activeSceneName(), c.scene) << "nothing moves while the ad shows";
            c.finishAd(*ads);
        }
        w->Step();
        EXPECT_EQ(w->activeSceneName(), c.nextScene);
        EXPECT_EQ(Level(), c.levelAfter);
        EXPECT_TRUE(ads->rewarded.empty());
    }
}

TEST_F(LevelFlowTest, AnUnwatchedVideoShowsTheNoticeAndStaysThenATryAgainWorks) {
    UseLevels(8);
    // The three operations that depend on a rewarded video share one check through member
    // pointers. All are called from "Lose", LoadNextAds included, so no bonus is involved.
    for (auto press : {&LvManager::RestartLevelAds, &LvManager::SkipAds, &LvManager::LoadNextAds}) {
        Load("Lose", 4);
        w->Step();
        LvManager* manager = Manager();
        ASSERT_TRUE(manager->NoAdsRp);
        EXPECT_FALSE(manager->NoAdsRp->activeSelf());

        (manager->*press)();
        // False means that the video ended without earning the reward: neither the scene nor the
        // index may change.
        ads->FinishRewarded(false);
        w->Step();
        EXPECT_EQ(w->activeSceneName(), "Lose");
        EXPECT_EQ(Level(), 4);
        EXPECT_TRUE(manager->NoAdsRp->activeSelf());

        // No video ready at all: the same notice, at once.
        manager->NoAdsRp->SetActive(false);
        // The notice was hidden again by hand just before, so the check after this call can pass
        // only if the call itself shows it.
        ads->rewardedReady = false;
        (manager->*press)();
        EXPECT_TRUE(manager->NoAdsRp->activeSelf());
        ads->rewardedReady = true;

        (manager->*press)();
        // This third press runs in the same scene as the two refused ones. It works only if a
        // refusal ends the move under way, because presses during a move are ignored.
        ads->FinishRewarded(true);
        w->Step();
        EXPECT_EQ(w->activeSceneName(), "Playing Scene");
    }
}

TEST_F(LevelFlowTest, RewardedNextLevelPaysTheBonusOnlyInTheWinScene) {
    UseLevels(8);
    Load("Win", 4);
    w->Step();
    ASSERT_TRUE(BonusWheel::Instance);
    // Set by hand with no step before the press, so the sweep cannot replace it: 3 * 100 makes the
    // 300 expected below.
    BonusWheel::Instance->value = 3;
    const int before = Coins();
    Manager()->LoadNextAds();
    ads->FinishRewarded(true);
    EXPECT_EQ(Coins(), before + 300);
    w->Step();
    EXPECT_EQ(Level(), 5);

    // A bar left over in another scene pays nothing there.
    Load("Lose", 5);
    // Builds a bar and a wallet in the lose scene, so that a payment would be possible and only
    // the kind of scene can prevent it.
    GameObject* stray = GameObject::Create("StrayBar");
    auto* wheel = stray->AddComponent<BonusWheel>();
    auto* wallet = GameObject::Create("Wallet")->AddComponent<GameManager>();
    wallet->dataManager = Manager()->GetComponent<DataManager>();
    w->Step();
    ASSERT_EQ(BonusWheel::Instance.get(), wheel);
    // Filled in after the step and the Instance check. If the bar paid here, the wallet would grow
    // by 5 * 100.
    wheel->value = 5;
    wheel->gm = wallet;
    const int coinsBefore = wallet->Coins;
    Manager()->LoadNextAds();
    ads->FinishRewarded(true);
    // Read before the next frame: the scene load then destroys the wallet.
    EXPECT_EQ(wallet->Coins, coinsBefore);
    w->Step();
    EXPECT_EQ(Level(), 6);
}

TEST_F(LevelFlowTest, APressWhileAMoveIsUnderWayIsIgnored) {
    UseLevels(8);
    Load("Win", 4);
    w->Step();
    BonusWheel::Instance->value = 2;
    const int before = Coins();
    LvManager* manager = Manager();
    // The first press starts the move. The two after it must neither open a second ad nor pay or
    // count again.
    manager->LoadNextAds();
    manager->LoadNext();  // the free button, pressed while the video shows
    manager->LoadNextAds();
    ads->FinishRewarded(true);
    // Ends an interstitial too, in case the ignored LoadNext had opened one, so that a second move
    // would show up in the checks.
    ads->CloseInterstitials();
    EXPECT_TRUE(ads->rewarded.empty()) << "only one video was asked for";
    // Paid once, 2 * 100, and not 400. In the same way the index goes from 4 to 5 and not to 6.
    EXPECT_EQ(Coins(), before + 200);
    w->Step();
    EXPECT_EQ(Level(), 5);
}

TEST_F(LevelFlowTest, LevelIndexIsSavedAndBadIndicesAreRefused) {
    UseLevels(8);
    Load("Menu", 0);
    w->Step();
    // A refused index leaves both the scene and the stored value alone and only writes to the log.
    Manager()->LoadIndex(-1);
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Menu");
    EXPECT_EQ(Level(), 0);
    EXPECT_TRUE(w.log().Contains("LoadIndex: no level -1"));

    // Raises the index from 0 to 1. The file is read without a step in between, so the value has
    // to be on disk as soon as the reward has been handled.
    Manager()->SkipAds();
    ads->FinishRewarded(true);
    // Written through to the settings file, not only kept in memory.
    PlayerPrefs onDisk(w->prefs().path());
    EXPECT_EQ(onDisk.Int("Level", -1), 1);

    // A damaged settings value starts the player from the first level.
    Load("Playing Scene", -7);
    EXPECT_NE(GameObject::FindWithTag("LevelPrefab"), nullptr);
    // The damaged value is not just read as 0 but also replaced by 0 in the settings.
    EXPECT_EQ(Level(), 0);
}

}  // namespace

TEST_F(LevelFlowTest, ARejectedLevelFileLeavesItsPlaceEmptyAndPlayPassesOverIt) {
    const std::string dir = FileUtil::MakeTempDir("lv-manager");
    const std::string good =
        FileUtil::ReadText(FileUtil::Join(LevelFile::DefaultFolder(), "Level 001.json")).value();
    // Returns the path, so the files can be written while the list below is being built.
    auto write = [&](const std::string& name, const std::string& text) {
        std::string path = FileUtil::Join(dir, name);
        FileUtil::WriteAtomic(path, text);
        return path;
    };
    // Indices 0, 2 and 4 hold rejected files, 1 and 3 good ones. 1e999 is beyond the range of a
    // double, the hundred thousand brackets open a nesting that is never closed, and "{" breaks
    // off at once. Each has to cost its own place only, not the whole list.
    levels.emplace(std::vector<std::string>{write("Level 001.json", R"({"playerHP": 1e999})"),
                                            write("Level 002.json", good),
                                            write("Level 003.json", std::string(100000, '[')),
                                            write("Level 004.json", good), write("Level 005.json", "{")});

    // From the stored index the search runs forward to the next level that can be played: 0 leads
    // to index 1, "Level 2". From 4 nothing follows, so the index stays and the label names the
    // last place.
    struct Case {
        int stored;
        const char* plays;  // none: "Update Scene"
        int storedAfter;
        const char* menuLabel;
    } cases[] = {
        {0, "Level 002(Clone)", 1, "Level 2"},
        {1, "Level 002(Clone)", 1, "Level 2"},
        {2, "Level 004(Clone)", 3, "Level 4"},
        {3, "Level 004(Clone)", 3, "Level 4"},
        {4, nullptr, 4, "Level 5"},
        {5, nullptr, 5, "Level 5"},  // past the end: the last place, never one beyond
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The menu comes first and gets the raw index. Loading the play scene afterwards rewrites
        // it, for example from 2 to 3.
        Load("Menu", c.stored);
        w->Step();
        EXPECT_EQ(GameObject::FindWithTag("LV")->GetComponent<UIText>()->text, c.menuLabel);
        Load("Playing Scene", c.stored);
        GameObject* level = GameObject::FindWithTag("LevelPrefab");
        // Looked up before any step, because empty places are passed over during loading.
        EXPECT_EQ(level ? level->name : "none", c.plays ? c.plays : "none");
        EXPECT_EQ(Level(), c.storedAfter);
        if (c.plays) {
            w->Step();
            EXPECT_EQ(GameObject::FindWithTag("LV")->GetComponent<UIText>()->text,
                      "Level " + std::to_string(c.storedAfter + 1));
        } else {
            w->Step();
            EXPECT_EQ(w->activeSceneName(), "Update Scene");
        }
    }
    EXPECT_TRUE(w.log().Contains(LogType::Error, "Level 001.json: playerHP: number out of range: 1e999"));
    EXPECT_TRUE(w.log().Contains(LogType::Error, "Level 003.json"));

    // Winning the level before an empty place leads on to the level after it.
    Load("Win", 1);
    w->Step();
    // The place after index 1 is the rejected file at 2, so the player ends up on index 3, the
    // fourth file.
    Manager()->LoadNext();
    ads->CloseInterstitials();
    w->Step();
    ASSERT_NE(GameObject::FindWithTag("LevelPrefab"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("LevelPrefab")->name, "Level 004(Clone)");
    EXPECT_EQ(Level(), 3);
    FileUtil::RemoveAll(dir);
}

TEST_F(LevelFlowTest, CollectPaysWhatItsButtonSaidWhateverTheMarkerDoesDuringTheVideo) {
    w->LoadSceneNow("Win");
    ASSERT_TRUE(w->RunUntil([] { return BonusWheel::Instance && BonusWheel::Instance->value == 3; }, 3.0));
    GameObject* collect = GameObject::Find("CollectButton");
    ASSERT_NE(collect, nullptr);
    UIText* caption = collect->transform.Find("Text")->gameObject()->GetComponent<UIText>();
    ASSERT_EQ(caption->text, "COLLECT 300");
    const int before = GameManager::Instance->Coins;
    // Goes through the button and not straight to LoadNextAds, so everything wired to a press
    // takes part.
    collect->GetComponent<Button>()->Click();
    // The video runs for a while, long enough for the marker to have entered another segment.
    w->RunUntil([] { return BonusWheel::Instance->value != 3; }, 2.0);
    // The wait above may run out without a change, as the bar can stand still during the video, so
    // its result is not used. What matters is that the caption and the payment both stay at 3 *
    // 100.
    EXPECT_EQ(caption->text, "COLLECT 300");
    ads->FinishRewarded(true);
    EXPECT_EQ(GameManager::Instance->Coins, before + 300);
}

TEST_F(LevelFlowTest, AVideoThatDoesNotPayLetsTheBonusBarSweepAgain) {
    // The two ways to get no reward: a video that is shown but not finished, and no video at all.
    struct Case {
        const char* what;
        bool videoReady;  // false: no video to show, the answer comes at once
    } cases[] = {{"a declined video", true}, {"no video", false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        w->LoadSceneNow("Win");
        ASSERT_TRUE(
            w->RunUntil([] { return BonusWheel::Instance && BonusWheel::Instance->value == 3; }, 3.0));
        Button* collect = GameObject::Find("CollectButton")->GetComponent<Button>();
        UIText* caption = collect->transform().Find("Text")->gameObject()->GetComponent<UIText>();
        // With no video ready, the refusal has already arrived when Click returns, so there is no
        // request left to finish.
        ads->rewardedReady = c.videoReady;
        collect->Click();
        if (c.videoReady)
            ads->FinishRewarded(false);
        // Read without a step: the refusal itself must release the bar.
        EXPECT_FALSE(BonusWheel::Instance->stopped());
        EXPECT_TRUE(w->RunUntil([] { return BonusWheel::Instance->value != 3; }, 2.0))
            << "the marker moves on to another segment";
        EXPECT_EQ(caption->text, "COLLECT " + std::to_string(BonusWheel::Instance->value * 100));

        // The retry pays what the button says now, not what it said at the first press.
        ads->rewardedReady = true;
        const int before = GameManager::Instance->Coins;
        // Taken just before the retry. The neighbours of the 3 segments are 2 and 5, so this is
        // normally 200 or 500 and no longer the 300 of the first press.
        const int offered = BonusWheel::Instance->value * 100;
        collect->Click();
        // Half a second with the video open gives the marker time to drift. The payment must still
        // match the amount read at the press.
        w->RunFor(0.5);
        ads->FinishRewarded(true);
        EXPECT_EQ(GameManager::Instance->Coins, before + offered);
        w->Step();
        EXPECT_EQ(w->activeSceneName(), "Playing Scene");
    }
}
