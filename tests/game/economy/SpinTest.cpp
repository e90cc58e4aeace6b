/*
 * Tests the prize wheel from the weighted pick to the payout, and the countdown that holds back
 * the next free spin. Two kinds of time are involved: RunFor moves the world's time, which turns
 * the wheel and runs an open countdown, while the wall clock stays at kNoon until a test moves it.
 * The wall clock matters when a panel is reopened or a scene is built anew, since the time left is
 * then worked out from what was stored in PlayerPrefs. Tests that need both kinds of time must
 * move both.
 */
#include "game/economy/SpinController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/PlayerPrefs.h"
#include "platform/services/WallClock.h"
#include "platform/ui/PickerWheel.h"
#include "tests/game/economy/EconomyTestKit.h"
#include "tests/game/economy/LoggedLines.h"
#include "tests/game/economy/ScriptedAds.h"

using namespace economy_test;

namespace {

constexpr double kNoon = 1767268800.0;  // 2026-01-01 12:00 UTC

// What a test clicks and reads on one screen. The buttons, label and wheel are separate objects,
// so they remain when the SpinController's own object is closed or destroyed.
struct SpinScreen {
    Wallet wallet;
    SpinController* spin = nullptr;
    PickerWheel* wheel = nullptr;
    Button* free = nullptr;
    Button* ad = nullptr;
    UIText* label = nullptr;
};

// The spin screen with one piece: every spin lands on it.
SpinScreen MakeScreen(WheelPiece piece, int duration = 90) {
    SpinScreen s;
    s.wallet = MakeWallet();
    GameObject* o = GameObject::Create("Spin");
    // Inactive until every field below is assigned, so the controller is first active with its
    // buttons, wheel, wallet and duration in place.
    o->SetActive(false);
    s.wheel = GameObject::Create("Wheel")->AddComponent<PickerWheel>();
    s.wheel->wheelPieces = {piece};
    // Two seconds per spin, which is why the tests run 2.05 s to be just past the end of one.
    s.wheel->spinDuration = 2.0f;
    s.free = GameObject::Create("FreeSpin")->AddComponent<Button>();
    s.label = GameObject::Create("FreeSpinText")->AddComponent<UIText>();
    s.label->text = "FREE SPIN";
    s.ad = GameObject::Create("AdSpin")->AddComponent<Button>();
    s.spin = o->AddComponent<SpinController>();
    s.spin->uiSpinBtn = s.free;
    s.spin->adsSpinBtn = s.ad;
    s.spin->uiSpinBtnText = s.label;
    s.spin->pickerWheel = s.wheel;
    s.spin->gameManager = s.wallet.wallet;
    s.spin->duration = duration;
    o->SetActive(true);
    return s;
}

nlohmann::json Saved() {
    return nlohmann::json::parse(PlayerFile());
}

// The clock is a member of the fixture, so it is set before the test body creates its world and
// lasts until that world is gone.
class SpinTest : public WithScriptedAds {
protected:
    ScopedWallClock clock{kNoon};
};

TEST(SpinFormulas, TimeStampAndCountdownTextAreAsTheGameHasAlwaysWrittenThem) {
    std::tm t{};
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_mday = 3;
    EXPECT_EQ(SpinController::TimeStamp(t), 31269);
    // 125 seconds are 2 * 60 + 5. The uneven blanks and the one at the end belong to the expected
    // text.
    EXPECT_EQ(SpinController::CountdownText(125), "02 :  05 ");
    EXPECT_EQ(SpinController::CountdownText(90), "01 :  30 ");
    EXPECT_EQ(SpinController::CountdownText(0), "00 :  00 ");
}

TEST(SpinWheelControl, PicksByWeightAndLandsTheChosenPieceAtTheTop) {
    TestWorld w;
    auto* wheel = GameObject::Create("Wheel")->AddComponent<PickerWheel>();
    // The weights add up to 4, so piece 0 takes the draws below 1/4 and piece 2 the rest. The
    // 0.249 and 0.25 cases sit on either side of that border, and piece 1, with no weight, has no
    // share at all.
    wheel->wheelPieces = {{"coin", 10, 1.0f}, {"coin", 50, 0.0f}, {"diamond", 3, 3.0f}};
    struct Case {
        float r;
        int piece;
    };
    for (Case c : {Case{0.0f, 0}, Case{0.249f, 0}, Case{0.25f, 2}, Case{0.999f, 2}})
        EXPECT_EQ(wheel->PieceFor(c.r), c.piece) << c.r;

    std::vector<int> ends;
    int starts = 0;
    wheel->OnSpinStart([&] { ++starts; });
    wheel->OnSpinEnd([&](const WheelPiece& p) { ends.push_back(p.index); });
    w->Step();
    for (int spin = 0; spin < 6; ++spin) {
        ASSERT_TRUE(wheel->Spin());
        EXPECT_FALSE(wheel->Spin()) << "one spin at a time";
        w->RunFor(wheel->spinDuration + 0.1);
        ASSERT_EQ(ends.size(), static_cast<size_t>(spin + 1));
        const float turn = wheel->transform().localEulerAngles.z;
        // fmod keeps the sign of its first operand, so a negative remainder is lifted into 0 to
        // 360 below. The check then accepts both ends of the range, since 359.995 is as close to
        // the target as 0.005.
        float off = std::fmod(turn - wheel->AngleOf(ends.back()), 360.0f);
        if (off < 0)
            off += 360.0f;
        EXPECT_TRUE(off < 0.01f || off > 359.99f) << "piece " << ends.back() << " at " << turn;
        EXPECT_NE(ends.back(), 1) << "a piece of no weight is never picked";
    }
    EXPECT_EQ(starts, 6);
}

TEST_F(SpinTest, AFreeSpinPaysSavesLogsEndAndStartsTheCountdown) {
    TestWorld w;
    SpinScreen s = MakeScreen({"coin", 50, 1.0f}, 90);
    w->Step();
    EXPECT_TRUE(PlayerPrefs::HasKey("StartTime"));
    s.free->Click();
    s.free->Click();
    s.ad->Click();  // both are off while the wheel turns
    EXPECT_TRUE(ads->rewarded.empty());
    EXPECT_FALSE(s.free->interactable);
    EXPECT_EQ(s.label->text, "");
    // The spin takes 2 s; the extra 0.05 s lets the payout happen while the countdown still shows
    // its full 90 seconds.
    w->RunFor(2.05);
    EXPECT_EQ(s.wallet.wallet->Coins, 50);
    EXPECT_EQ(Saved()["coin"], 50) << "saved before anything else happens";
    const auto lines = LoggedLines(w);
    ASSERT_GE(lines.size(), 2u);
    // Looks at the last two lines only, because start-up may log before them. The prize has to be
    // logged ahead of "End".
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"50 coin", "End"}));
    EXPECT_TRUE(PlayerPrefs::HasKey("SpinTime"));
    EXPECT_EQ(s.label->text, "01 :  30 ");
    EXPECT_TRUE(s.ad->interactable);
    EXPECT_FALSE(s.free->interactable);
    // A click during the countdown must not start the wheel, which the two checks below confirm.
    s.free->Click();
    EXPECT_FALSE(s.spin->freeSpinReady());
    EXPECT_FALSE(s.wheel->isSpinning());

    w->RunFor(90.0);
    EXPECT_EQ(s.label->text, "00 :  00 ") << "the last step, 90 seconds on";
    EXPECT_FALSE(s.free->interactable);
    // The button comes back one step after the label reaches zero, so the wait is 90 s plus this
    // last second.
    w->RunFor(1.0);
    EXPECT_TRUE(s.free->interactable) << "the free spin is back once the countdown ends";
    EXPECT_EQ(s.label->text, "FREE SPIN");
}

// The video spin is paid for by watching, so an unfinished video gives no spin and leaves the free
// one untouched. Another tap then asks for a new video.
TEST_F(SpinTest, AVideoSpinPaysGemsWithoutEndAndOnlyForAWatchedVideo) {
    TestWorld w;
    SpinScreen s = MakeScreen({"diamond", 3, 1.0f});
    w->Step();
    s.ad->Click();
    s.ad->Click();
    ASSERT_EQ(ads->rewarded.size(), 1u) << "one video per tap while one is on its way";
    ads->FinishRewarded(false);
    EXPECT_FALSE(s.wheel->isSpinning());
    EXPECT_TRUE(s.free->interactable);
    s.ad->Click();
    ads->FinishRewarded(true);
    EXPECT_TRUE(s.wheel->isSpinning());
    EXPECT_FALSE(s.free->interactable);
    w->RunFor(2.05);
    EXPECT_EQ(s.wallet.wallet->Gems, 3);
    EXPECT_EQ(Saved()["gem"], 3);
    EXPECT_TRUE(Logged(w, "3 gem"));
    // "End" and the SpinReadyAt key belong to the free spin. If a video spin left either behind,
    // it would start a countdown the player did not cause.
    EXPECT_FALSE(Logged(w, "End"));
    EXPECT_TRUE(s.free->interactable) << "no countdown holds the free spin";
    EXPECT_FALSE(PlayerPrefs::HasKey("SpinReadyAt"));
}

// An amount of 1 takes the singular, and a "diamond" piece is called a gem in the message.
TEST(SpinWon, TheMessageNamesWhatThePiecePaid) {
    struct Case {
        WheelPiece piece;
        const char* text;
    };
    const std::vector<Case> cases = {{{"coin", 500, 1.0f}, "You won 500 coins!"},
                                     {{"coin", 1, 1.0f}, "You won 1 coin!"},
                                     {{"diamond", 1, 1.0f}, "You won 1 gem!"},
                                     {{"diamond", 5, 1.0f}, "You won 5 gems!"}};
    for (const Case& c : cases) EXPECT_EQ(SpinController::WonText(c.piece), c.text);
}

// A spin ends with what it paid on screen; the spin for a video is offered only as a spin
// again, once the free spin has been taken, and goes when the free spin is back.
TEST_F(SpinTest, ASpinEndsWithItsWinAndTheVideoSpinIsOfferedOnlyAfterTheFreeOne) {
    TestWorld w;
    SpinScreen s = MakeScreen({"coin", 50, 1.0f}, 3);
    auto* won = GameObject::Create("Won")->AddComponent<UIText>();
    // MakeScreen does not set this label. It is assigned before the first step, after which it is
    // expected to be hidden.
    s.spin->wonText = won;
    w->Step();
    EXPECT_FALSE(won->gameObject()->activeSelf()) << "nothing won yet";
    EXPECT_FALSE(s.spin->videoSpinOffered()) << "before the first spin the free one is there";
    s.free->Click();
    w->RunFor(1.0);
    EXPECT_FALSE(won->gameObject()->activeSelf()) << "not while the wheel turns";
    w->RunFor(1.1);
    EXPECT_TRUE(won->gameObject()->activeSelf());
    EXPECT_EQ(won->text, "You won 50 coins!");
    EXPECT_TRUE(s.spin->videoSpinOffered());
    // Covers the 3 s countdown and its final step at zero, about 4 s after the wheel stopped.
    w->RunFor(4.5);
    EXPECT_TRUE(s.free->interactable) << "the countdown ran out";
    EXPECT_FALSE(s.spin->videoSpinOffered());
    s.free->Click();
    w->Step();
    EXPECT_FALSE(won->gameObject()->activeSelf()) << "the last win goes when the next spin starts";
}

TEST_F(SpinTest, ClosingAndReopeningThePanelPicksTheCountdownUpFromTheStoredTime) {
    TestWorld w;
    SpinScreen s = MakeScreen({"coin", 5, 1.0f}, 120);
    GameObject* panel = s.spin->gameObject();
    w->Step();
    s.free->Click();
    w->RunFor(2.05);
    ASSERT_EQ(s.label->text, "02 :  00 ");
    // Moves the wall clock and the world's time by the same amount while the panel is off. Moving
    // the world alone would leave the reopened panel with no time gone by.
    auto closedFor = [&](int seconds) {
        panel->SetActive(false);
        w->Step();
        clock.Advance(std::chrono::seconds(seconds));
        w->RunFor(seconds);
        panel->SetActive(true);
        w->Step();
    };
    // 120 - 5 leaves 115 s, shown as 01 and 55. Three more seconds with the panel open make it
    // 112, and the 200 s closed after that outlast the rest.
    closedFor(5);
    EXPECT_EQ(s.label->text, "01 :  55 ");
    clock.Advance(std::chrono::seconds(3));
    w->RunFor(3.0);
    EXPECT_EQ(s.label->text, "01 :  52 ") << "the countdown moves again";
    EXPECT_FALSE(s.free->interactable);
    closedFor(200);
    EXPECT_EQ(s.label->text, "FREE SPIN") << "the wait ran out while the panel was closed";
    EXPECT_TRUE(s.free->interactable);
    EXPECT_TRUE(s.spin->freeSpinReady());
}

TEST_F(SpinTest, TheCountdownGoesOnAfterLeavingTheScreenAndAfterARestart) {
    TestWorld w;
    {
        SpinScreen s = MakeScreen({"coin", 5, 1.0f}, 120);
        w->Step();
        s.free->Click();
        w->RunFor(2.05);
        ASSERT_EQ(s.label->text, "02 :  00 ");
        // Destroys the controller in the middle of its countdown, so whatever a later screen shows
        // must come from the stored time.
        Destroy(s.spin->gameObject());
        w->Step();
    }
    // Writes the preferences out before a second world is opened over the same folder further
    // down.
    PlayerPrefs::Save();
    struct Case {
        int secondsLater;
        bool ready;
        const char* label;
    };
    // The clock set back an hour: at most one countdown again, never a spin early.
    for (Case c : {Case{30, false, "01 :  30 "}, Case{119, false, "00 :  01 "}, Case{121, true, "FREE SPIN"},
                   Case{-3600, false, "02 :  00 "}}) {
        SCOPED_TRACE(c.secondsLater);
        // Set from kNoon each time, so the cases do not add up. The spin was stored at noon with
        // 120 s to wait: 30 s later 90 remain, 119 s later 1 remains, and 121 s later it is ready.
        // An hour earlier would give 3720 s, which is held to 120. That case follows the ready
        // one, so the stored time must still count after a spin has become ready.
        clock.SetEpochSeconds(kNoon + c.secondsLater);
        SpinScreen s = MakeScreen({"coin", 5, 1.0f}, 120);
        w->Step();
        EXPECT_EQ(s.free->interactable, c.ready);
        EXPECT_EQ(s.label->text, c.label);
        Destroy(s.spin->gameObject());
        // The wallet goes with the screen because MakeScreen makes a new one in the next round.
        Destroy(s.wallet.object);
        w->Step();
    }
    // A restart: a new world over the same data folder.
    const std::string data = Application::persistentDataPath();
    clock.SetEpochSeconds(kNoon + 60);
    TestWorld again(WorldOptions{.dataDir = data});
    SpinScreen s = MakeScreen({"coin", 5, 1.0f}, 120);
    again->Step();
    EXPECT_FALSE(s.free->interactable);
    EXPECT_EQ(s.label->text, "01 :  00 ");
    // At 60 s past noon half of the 120 s is left; the additional second covers the step at zero.
    again->RunFor(61.0);
    EXPECT_TRUE(s.free->interactable);
    EXPECT_EQ(s.wallet.wallet->Coins, 5) << "the earlier spin's prize is still there";
}

}  // namespace
