/*
 * Runs the win scene frame by frame and checks that the sweeping marker, the collect caption, the
 * coins paid and the stored level index agree. Most tests load "Win" into a fresh world and then
 * read BonusWheel::Instance, the state that the sweep writes and the payout reads. No segment has
 * been touched right after loading, so a test has to step the world before it can count on a
 * multiplier. The last test builds a marker and two boxes by hand instead, to control exactly what
 * overlaps.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TovrenSdk/SdkState.h"
#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "game/economy/DataManager.h"
#include "game/economy/GameManager.h"
#include "game/match/BonusItem.h"
#include "game/match/BonusWheel.h"
#include "game/match/LvManager.h"
#include "game/match/WinController.h"
#include "platform/FileUtil.h"
#include "platform/Physics2D.h"
#include "platform/PlayerPrefs.h"
#include "tests/common/SdkSettings.h"
#include "tests/common/TestWorld.h"

namespace {

// The rewarded operations pay at once: ads in free mode.
class WinSceneTest : public ::testing::Test {
protected:
    TestWorld w;

    void SetUp() override {
        // The SDK state is reached through static calls, not through the world, so it is reset on
        // both sides of a test. The reset comes first here so that the free mode is applied to a
        // fresh state.
        Tovren::SdkState::Reset();
        ConfigureSdk("freeAds=true");
    }
    void TearDown() override { Tovren::SdkState::Reset(); }

    // EXPECT_NE records the missing name but does not stop the test, so the result can still be
    // null.
    static GameObject* Named(const char* name) {
        GameObject* o = GameObject::Find(name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    static UIText* Caption() {
        return Named("CollectButton")->transform.Find("Text")->gameObject()->GetComponent<UIText>();
    }
    // Reads the balance back from disk rather than from GameManager. A missing file or a missing
    // "coin" key gives -1, which keeps "never saved" apart from a saved zero.
    int SavedCoins() {
        auto text = FileUtil::ReadText(FileUtil::Join(Application::persistentDataPath(), "player.txt"));
        return text ? nlohmann::json::parse(*text).value("coin", -1) : -1;
    }
};

TEST_F(WinSceneTest, SegmentsShowTheirMultipliersAndTheCaptionFollowsTheMarker) {
    w->LoadSceneNow("Win");
    w->Step();
    std::vector<std::string> labels;
    for (BonusItem* item : FindObjectsOfType<BonusItem>()) labels.push_back(item->text->text);
    EXPECT_EQ(labels, (std::vector<std::string>{"x2", "x3", "x5", "x3", "x2"}));

    ASSERT_TRUE(BonusWheel::Instance);
    BonusWheel& wheel = *BonusWheel::Instance;
    std::vector<int> seen;
    for (int frame = 0; frame < 150; ++frame) {
        w->Step();
        ASSERT_TRUE(wheel.piece) << "the marker always stands in a segment";
        EXPECT_EQ(wheel.value, wheel.piece->value);
        EXPECT_EQ(Caption()->text, "COLLECT " + std::to_string(wheel.value * 100));
        // Only changes are recorded, so frames reading 2, 2, 3, 3, 5 leave {2, 3, 5}.
        if (seen.empty() || seen.back() != wheel.value)
            seen.push_back(wheel.value);
    }
    // Over and back again: every segment in turn, the middle one twice per sweep.
    ASSERT_GE(seen.size(), 9u);
    // The end segments appear once per turn, because turning round inside one does not change the
    // value: 2, 3, 5, 3, 2 on the way over, then 3, 5, 3, 2 on the way back.
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 9),
              (std::vector<int>{2, 3, 5, 3, 2, 3, 5, 3, 2}));
}

TEST_F(WinSceneTest, CollectPaysTheSegmentUnderTheMarkerAndSavesIt) {
    w->LoadSceneNow("Win");
    ASSERT_TRUE(w->RunUntil([] { return BonusWheel::Instance && BonusWheel::Instance->value == 5; }, 3.0));
    EXPECT_EQ(Caption()->text, "COLLECT 500");
    const int before = GameManager::Instance->Coins;
    FindObjectOfType<LvManager>()->LoadNextAds();
    // Checked before the next step: in free mode the reward arrives inside the call, while the
    // scene change shows only in the following frame.
    EXPECT_EQ(GameManager::Instance->Coins, before + 500);
    EXPECT_EQ(SavedCoins(), before + 500);
    w->Step();
    EXPECT_EQ(w->activeSceneName(), "Playing Scene");
    EXPECT_EQ(PlayerPrefs::GetInt("Level"), 1);
}

TEST_F(WinSceneTest, CollectBeforeTheMarkerTouchedAnySegmentPaysNothing) {
    w->LoadSceneNow("Win");
    ASSERT_TRUE(BonusWheel::Instance);
    // Without a step after loading the multiplier is still 0, so the bonus is 0 * 100.
    EXPECT_EQ(BonusWheel::Instance->value, 0);
    FindObjectOfType<LvManager>()->LoadNextAds();
    EXPECT_EQ(GameManager::Instance->Coins, 0);
    EXPECT_EQ(PlayerPrefs::GetInt("Level"), 1) << "the level still moves on";
}

TEST_F(WinSceneTest, TheFreeButtonWaitsOneAndAHalfSeconds) {
    w->LoadSceneNow("Win");
    GameObject* free = Named("NoThanksButton");
    GameObject* collect = Named("CollectButton");
    // 1.45 s and then 1.55 s bracket the delay of 1.5 s closely from both sides.
    w->RunFor(1.45);
    EXPECT_FALSE(free->activeSelf());
    EXPECT_TRUE(collect->activeSelf());
    w->RunFor(0.1);
    EXPECT_TRUE(free->activeSelf());

    // Held back on game time: a paused game holds it back too.
    w->LoadSceneNow("Win");
    // Loading the scene again made new objects, so the earlier pointer must not be reused.
    free = Named("NoThanksButton");
    w->SetTimeScale(0.0f);
    // Twice the delay is run, yet at scale zero no game time passes. The full 1.5 s is still due
    // afterwards, which the 1.6 s below covers.
    w->RunFor(3.0);
    EXPECT_FALSE(free->activeSelf());
    w->SetTimeScale(1.0f);
    w->RunFor(1.6);
    EXPECT_TRUE(free->activeSelf());
}

TEST(BonusWheelTest, OnlyPiecesSetTheMultiplier) {
    TestWorld w;
    auto shape = [](GameObject* o, Vector2 at) {
        o->transform.SetPosition(Vector3(at, 0.0f));
        auto* box = o->AddComponent<BoxCollider2D>();
        box->isTrigger = true;
        return box;
    };
    GameObject* marker = GameObject::Create("Marker");
    shape(marker, {0, 0});
    auto* wheel = marker->AddComponent<BonusWheel>();
    auto* caption = GameObject::Create("Caption")->AddComponent<UIText>();
    caption->text = "COLLECT";
    wheel->btnText = caption;

    GameObject* other = GameObject::Create("NotAPiece");
    // Near enough to touch the marker from the start, but without the "Piece" tag, so its 9 must
    // not reach the wheel.
    shape(other, {0.2f, 0});
    other->AddComponent<BonusItem>()->value = 9;
    GameObject* piece = GameObject::Create("Piece");
    piece->tag = "Piece";
    shape(piece, {10, 0});
    piece->AddComponent<BonusItem>()->value = 4;

    w->Step(3);
    EXPECT_EQ(wheel->value, 0);
    EXPECT_EQ(caption->text, "COLLECT");

    // Now 0.1 away from the tagged piece, whose value 4 gives a caption of 4 * 100.
    marker->transform.SetPosition({10.1f, 0, 0});
    w->Step(3);
    EXPECT_EQ(wheel->value, 4);
    EXPECT_EQ(caption->text, "COLLECT 400");

    // No wallet in this scene: nothing paid, and said so.
    wheel->AddCoinBonus();
    EXPECT_TRUE(w.log().Contains("no GameManager"));
}

}  // namespace
