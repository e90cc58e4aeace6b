/*
 * Puts the ads facade through its rules: time since install, the gap between full-screen ads, free
 * and removed ads, and one answer per show request. Two clocks matter. The install rules read the
 * wall clock, which tests set directly, while the gap and the log throttle follow world time,
 * which moves in quarter-second frames. A typical test calls StartAds, requests an ad, has the
 * fake mediation SDK close or fail it, and then checks callbacks, shows and logged events. An ad
 * has to be ready before a refusal can be put down to a rule.
 */
#include "TovrenSdk/ads/TovrenAdsSdk.h"

#include <gtest/gtest.h>

#include "TovrenSdk/RemoteConfig.h"
#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/ads/AdsMax.h"
#include "tests/TovrenSdk/ads/AdsTestSupport.h"

using namespace Tovren;
using adstest::kInstall;

namespace {

// Only the fixed start of the message; the elapsed seconds follow it, as in "10s" or "29.75s".
const std::string kNotEnough =
    "Interstitial not show: Time diff to last interstitial show time is not enough ";

class FacadeTest : public adstest::AdsTest {
protected:
    // Both steps are needed: InitAds sets up the adapter, and the fake network then reports that
    // its own start-up is done.
    void StartAds() {
        TovrenAdsSdk::InitAds();
        sdk->CompleteInitialization();
    }
    // The fixture readies the first interstitial. Calling this after a show readies the next, so
    // that a later refusal comes from a rule and not from a lack of ads.
    void MakeInterstitialReady() {
        sdk->SetReady(MediationAdFormat::Interstitial, TovrenConfig::CONFIG.maxInterstitial, true);
    }
    void MakeRewardedReady() {
        sdk->SetReady(MediationAdFormat::Rewarded, TovrenConfig::CONFIG.maxRewarded, true);
    }
    int notEnoughLines() { return world.log().Count(kNotEnough); }
    // As long as the gap between full-screen ads asks for.
    void WaitOutTheGap() { world->RunFor(RemoteConfig::CONFIG.timeBetweenShowInterstitial); }
};

// Whole seconds as a float minus the install time as a float: near 1.7e9 a float steps by 128,
// so the rules see 0 until the clock rounds to the next multiple of 128 above the install time.
TEST_F(FacadeTest, SecondsSinceInstallMovesInStepsOf128AndGatesTheInstallRule) {
    // The install time is 13281250 steps of 128, an even count, so the tie at 64 rounds down to 0.
    // The next tie is at 192: 191 still gives 128, and 193 gives 256.
    struct Case {
        double offset;  // wall-clock seconds after install
        float expected;
    };
    const Case cases[] = {{0, 0},    {59.9, 0},  {63.999, 0}, {64, 0} /* tie rounds to even */,
                          {65, 128}, {127, 128}, {191, 128},  {193, 256}};
    StartAds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        clock.SetEpochSeconds(kInstall + c.offset);
        EXPECT_EQ(TovrenAdsSdk::SecondsSinceInstall(), c.expected);
        int closed = 0;
        // The fake counts shows over the whole test, so each row compares against its own starting
        // count.
        const int showsBefore = sdk->ShowCount(MediationAdFormat::Interstitial);
        bool shown = TovrenAdsSdk::ShowInterstitial([&] { ++closed; }, "mainscene", {"log", 1});
        // The limit is 60 s, but the measured time jumps from 0 to 128, so the rule really opens
        // just after 64 s.
        EXPECT_EQ(shown, c.expected >= 60);
        EXPECT_EQ(sdk->ShowCount(MediationAdFormat::Interstitial) - showsBefore, shown ? 1 : 0);
        // The order matters: the close starts the gap, the wait runs it out, and the next ad is
        // then made ready. Otherwise the next row would be refused by the gap and not judged by
        // the install rule.
        if (shown) {
            EXPECT_EQ(closed, 0);
            sdk->Hide(MediationAdFormat::Interstitial);
            WaitOutTheGap();
            MakeInterstitialReady();
        }
        EXPECT_EQ(closed, 1) << "a refused interstitial completes at once, a shown one on its close";
    }
    EXPECT_EQ(notEnoughLines(), 0) << "the install rule refuses without a message";
}

TEST_F(FacadeTest, InterstitialGapCountsFromTheCloseAndAllowsExactlyTheLimit) {
    StartAds();
    int closed = 0;
    ASSERT_TRUE(TovrenAdsSdk::ShowInterstitial([&] { ++closed; }, "mainscene", {"log", 1}));
    auto ads = AdEvents();
    // The ASSERT keeps the indexing below from reading an empty list.
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0].Text("type"), "INTERSTITIAL");
    EXPECT_EQ(ads[0].Text("state"), "SHOW");
    EXPECT_EQ(ads[0].Text("placement"), "mainscene");
    EXPECT_EQ(ads[0].Text("log"), "1");

    world->RunFor(5);  // the ad stays up 5 s; the gap starts again when it closes
    sdk->Hide(MediationAdFormat::Interstitial);
    EXPECT_EQ(closed, 1);
    // World time starts at 0, so 5 is the moment of the close; the show itself was at 0.
    EXPECT_EQ(TovrenAdsSdk::s_lastTimeShowInter, 5.0f);
    MakeInterstitialReady();

    world->RunFor(10);
    EXPECT_FALSE(TovrenAdsSdk::ShowInterstitial([&] { ++closed; }, "mainscene", {"log", 1}));
    // A refused request runs its callback at once, which makes this the second call.
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(world.log().Contains(LogType::Log, kNotEnough + "10s"));

    world->RunFor(19.75);
    // The query alone writes the message with the elapsed time, so the 29.75s line below comes
    // from here and not from a show request.
    EXPECT_FALSE(TovrenAdsSdk::IsInterstitialOKToShow());
    EXPECT_TRUE(world.log().Contains(LogType::Log, kNotEnough + "29.75s"));
    // One frame is 0.25 s, which takes 29.75 to exactly 30. Quarter seconds are exact in a float,
    // so the boundary can be tested without a tolerance.
    world->Step();  // now exactly 30 s after the close
    EXPECT_TRUE(TovrenAdsSdk::IsInterstitialOKToShow());
    EXPECT_TRUE(TovrenAdsSdk::ShowInterstitial([&] { ++closed; }, "mainscene", {"log", 1}));
    EXPECT_EQ(sdk->ShowCount(MediationAdFormat::Interstitial), 2);
}

TEST_F(FacadeTest, RewardedAdRestartsTheInterstitialGapAtItsStartAndClose) {
    StartAds();
    // Moves away from the start of world time, so that the two stamps below, 100 and 115, cannot
    // be mistaken for an initial value.
    world->RunFor(100);
    std::vector<bool> rewards;
    TovrenAdsSdk::ShowRewarded([&](bool ok) { rewards.push_back(ok); }, "mainscene", {"log", 1});
    EXPECT_EQ(TovrenAdsSdk::s_lastTimeShowInter, 100.0f) << "the start counts";
    world->RunFor(15);
    // The reward is granted before the close, and the close then reports true. Without the grant
    // it would report false.
    sdk->GrantReward();
    sdk->Hide(MediationAdFormat::Rewarded);
    EXPECT_EQ(rewards, std::vector<bool>{true});
    EXPECT_EQ(TovrenAdsSdk::s_lastTimeShowInter, 115.0f) << "and so does the close";
    auto ads = AdEvents();
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[0].Text("state"), "SHOW");
    EXPECT_EQ(ads[1].Text("type"), "REWARDED");
    EXPECT_EQ(ads[1].Text("state"), "COMPLETE");

    // Now 135 s: 35 s after the start of the rewarded ad but only 20 s after its close. The
    // refusal therefore shows that the close counts, and 10 s later the gap of 30 s is met.
    world->RunFor(20);
    EXPECT_FALSE(TovrenAdsSdk::ShowInterstitial(nullptr, "mainscene", {}));
    EXPECT_EQ(sdk->ShowCount(MediationAdFormat::Interstitial), 0);
    world->RunFor(10);
    EXPECT_TRUE(TovrenAdsSdk::ShowInterstitial(nullptr, "mainscene", {}));
}

TEST_F(FacadeTest, FreeAdsGrantsRewardsAndClosesInterstitialsWithoutShowingAnything) {
    // Set before StartAds, so that the ads start under this setting.
    ConfigureSdk("freeAds=true");
    StartAds();
    std::vector<bool> rewards;
    int closed = 0;
    TovrenAdsSdk::ShowRewarded([&](bool ok) { rewards.push_back(ok); }, "mainscene", {});
    EXPECT_TRUE(TovrenAdsSdk::ShowInterstitial([&] { ++closed; }, "mainscene", {}));
    // A second request in the same frame succeeds as well, so the gap rule does not apply when ads
    // are free.
    EXPECT_TRUE(TovrenAdsSdk::ShowInterstitial(nullptr, "mainscene", {})) << "no callback is fine too";
    TovrenAdsSdk::ShowBanner(AdsBannerPosition::Bottom);
    EXPECT_EQ(rewards, std::vector<bool>{true});
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(sdk->shows().empty());
    EXPECT_TRUE(sdk->VisibleBanners().empty());
    EXPECT_TRUE(AdEvents().empty()) << "nothing is logged";
}

TEST_F(FacadeTest, RemoveAdsRefusesInterstitialsAndBannersButNotRewardedOrAppOpen) {
    StartAds();
    // An interstitial just closed: the gap rule would refuse the next with a message.
    ASSERT_TRUE(TovrenAdsSdk::ShowInterstitial(nullptr, "mainscene", {}));
    sdk->Hide(MediationAdFormat::Interstitial);
    MakeInterstitialReady();
    // Set while the gap is still running and an ad is ready, so the missing message below shows
    // that this setting is checked before the time rules.
    TovrenAdsSdk::SetRemoveAds(true);
    int closed = 0;
    EXPECT_FALSE(TovrenAdsSdk::ShowInterstitial([&] { ++closed; }, "mainscene", {}));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(notEnoughLines(), 0) << "the time rules are not evaluated";
    EXPECT_FALSE(TovrenAdsSdk::IsBannerOKToShow());
    TovrenAdsSdk::ShowBanner(AdsBannerPosition::Bottom);
    EXPECT_TRUE(sdk->VisibleBanners().empty());

    TovrenAdsSdk::ShowRewarded(nullptr, "mainscene", {});
    EXPECT_EQ(sdk->ShowCount(MediationAdFormat::Rewarded), 1);
    // The fixture readies only the interstitial and the rewarded ad, so the app-open ad needs its
    // own call.
    sdk->SetReady(MediationAdFormat::AppOpen, TovrenConfig::CONFIG.maxAppOpen, true);
    TovrenAdsSdk::ShowAppOpen();
    EXPECT_EQ(sdk->ShowCount(MediationAdFormat::AppOpen), 1);
}

TEST_F(FacadeTest, BannerWaitsForItsInstallRuleAndIsNotRetriedWhenRefused) {
    StartAds();
    // 10 s after install rounds to 0 in the float arithmetic, which is below the banner's install
    // rule.
    clock.SetEpochSeconds(kInstall + 10);
    TovrenAdsSdk::ShowBanner(AdsBannerPosition::Bottom);
    EXPECT_TRUE(sdk->VisibleBanners().empty());
    clock.SetEpochSeconds(kInstall + 1000);
    // Frames pass with the rule now satisfied, so a retry left over from the refused request would
    // show up here.
    world->RunFor(5);
    EXPECT_TRUE(sdk->VisibleBanners().empty()) << "a refused banner stays refused";
    TovrenAdsSdk::ShowBanner(AdsBannerPosition::Bottom);
    EXPECT_EQ(sdk->VisibleBanners(), std::vector<std::string>{TovrenConfig::CONFIG.maxBannerBottom});
}

TEST_F(FacadeTest, RewardedClosedWithoutTheRewardLogsFailAndReportsFalseOnce) {
    StartAds();
    std::vector<bool> rewards;
    TovrenAdsSdk::ShowRewarded([&](bool ok) { rewards.push_back(ok); }, "mainscene", {"log", 1});
    // No world time passes between the show and the close, so without this the throttle that SHOW
    // started would drop the FAIL event.
    SdkState::OpenLogThrottles();
    sdk->Hide(MediationAdFormat::Rewarded);
    sdk->Hide(MediationAdFormat::Rewarded);  // a second close from the network calls nobody
    EXPECT_EQ(rewards, std::vector<bool>{false});
    auto ads = AdEvents();
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[1].Text("type"), "REWARDED");
    EXPECT_EQ(ads[1].Text("state"), "FAIL");
    EXPECT_EQ(ads[1].Text("log"), "1");
}

TEST_F(FacadeTest, RewardedNotReadyReportsFalseAtOnceWithoutLogging) {
    StartAds();
    sdk->SetReady(MediationAdFormat::Rewarded, TovrenConfig::CONFIG.maxRewarded, false);
    std::vector<bool> rewards;
    TovrenAdsSdk::ShowRewarded([&](bool ok) { rewards.push_back(ok); }, "mainscene", {});
    EXPECT_EQ(rewards, std::vector<bool>{false});
    EXPECT_TRUE(AdEvents().empty());
    // The starting value, far enough back that the first interstitial meets no gap. A rewarded
    // request that shows nothing must not restart the gap.
    EXPECT_EQ(TovrenAdsSdk::s_lastTimeShowInter, -1000.0f);
}

TEST_F(FacadeTest, AppOpenBelowItsInstallRuleOnlyCompletes) {
    StartAds();
    sdk->SetReady(MediationAdFormat::AppOpen, TovrenConfig::CONFIG.maxAppOpen, true);
    clock.SetEpochSeconds(kInstall + 30);
    // Taken after start-up, so that queries made while starting do not count against the two
    // requests below.
    const int queries = sdk->readinessQueries(MediationAdFormat::AppOpen);
    // A request without a callback has to be accepted too, even when the rule refuses it.
    TovrenAdsSdk::ShowAppOpen();
    int done = 0;
    TovrenAdsSdk::ShowAppOpen([&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(sdk->readinessQueries(MediationAdFormat::AppOpen), queries) << "the adapter is not asked";
    EXPECT_EQ(sdk->ShowCount(MediationAdFormat::AppOpen), 0);
}

TEST_F(FacadeTest, DisplayFailureEndsTheShowRequest) {
    StartAds();
    int closed = 0;
    ASSERT_TRUE(TovrenAdsSdk::ShowInterstitial([&] { ++closed; }, "mainscene", {}));
    // No close follows a failed display, so the failure itself has to answer the request.
    sdk->FailDisplay(MediationAdFormat::Interstitial);
    EXPECT_EQ(closed, 1);

    std::vector<bool> rewards;
    TovrenAdsSdk::ShowRewarded([&](bool ok) { rewards.push_back(ok); }, "mainscene", {});
    // Everything here happens at one moment of world time, so the throttle has to be opened for
    // FAIL to be logged.
    SdkState::OpenLogThrottles();
    sdk->FailDisplay(MediationAdFormat::Rewarded);
    EXPECT_EQ(rewards, std::vector<bool>{false});
    EXPECT_EQ(AdEvents().back().Text("state"), "FAIL");
}

TEST_F(FacadeTest, ARequestWhileItsFormatIsOnScreenCompletesAtOnceAndTheOpenOneAtItsClose) {
    StartAds();
    const MediationAdFormat formats[] = {MediationAdFormat::Interstitial, MediationAdFormat::Rewarded,
                                         MediationAdFormat::AppOpen};
    for (MediationAdFormat format : formats) {
        SCOPED_TRACE(ToString(format));
        std::vector<std::string> answers;  // which request ended, in order
        // The inner callbacks copy name because the first one runs at the close, long after this
        // call has returned and its argument is gone. The answers list can be held by reference,
        // as it lasts for the whole round.
        auto request = [&](const std::string& name) {
            if (format == MediationAdFormat::Interstitial)
                TovrenAdsSdk::ShowInterstitial([&answers, name] { answers.push_back(name); }, "mainscene",
                                               {});
            else if (format == MediationAdFormat::Rewarded)
                TovrenAdsSdk::ShowRewarded([&answers, name](bool) { answers.push_back(name); }, "mainscene",
                                           {});
            else
                TovrenAdsSdk::ShowAppOpen([&answers, name] { answers.push_back(name); });
        };
        const std::string unit = format == MediationAdFormat::Interstitial
                                     ? TovrenConfig::CONFIG.maxInterstitial
                                 : format == MediationAdFormat::Rewarded ? TovrenConfig::CONFIG.maxRewarded
                                                                         : TovrenConfig::CONFIG.maxAppOpen;
        sdk->SetReady(format, unit, true);
        request("first");
        ASSERT_EQ(sdk->ShowCount(format), 1);
        // Without a ready ad the second request could end for that reason alone, and the test
        // would not show that the ad on screen blocks it.
        sdk->SetReady(format, unit, true);  // the network has the next ad ready while this one shows
        request("second");
        EXPECT_EQ(answers, std::vector<std::string>{"second"}) << "answered at once, nothing shown";
        EXPECT_EQ(sdk->ShowCount(format), 1);
        // The close belongs to the request that was shown, so first is answered after second
        // although it was made earlier.
        sdk->Hide(format);
        EXPECT_EQ(answers, (std::vector<std::string>{"second", "first"}));
        sdk->Hide(format);
        EXPECT_EQ(answers.size(), 2u) << "a second close calls no one";
    }
}

TEST_F(FacadeTest, RequestsBeforeInitAdsCompleteAndReportTheMistake) {
    // The fixture does not call InitAds, so there is no adapter yet, although interstitial and
    // rewarded ads are ready in the fake SDK.
    int closed = 0;
    std::vector<bool> rewards;
    EXPECT_FALSE(TovrenAdsSdk::ShowInterstitial([&] { ++closed; }, "mainscene", {}));
    TovrenAdsSdk::ShowRewarded([&](bool ok) { rewards.push_back(ok); }, "mainscene", {});
    // Neither banner call has a callback to answer; they just have to return without an adapter.
    TovrenAdsSdk::ShowBanner(AdsBannerPosition::Bottom);
    TovrenAdsSdk::HideBanner();
    EXPECT_FALSE(TovrenAdsSdk::IsRewardedReady());
    int appOpen = 0;
    TovrenAdsSdk::ShowAppOpen([&] { ++appOpen; });
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rewards, std::vector<bool>{false});
    EXPECT_EQ(appOpen, 1) << "with no adapter an allowed app-open request still completes";
    EXPECT_TRUE(world.log().Contains(LogType::Error, "TovrenAdsSdk.ShowInterstitial called before InitAds"));
}

}  // namespace
