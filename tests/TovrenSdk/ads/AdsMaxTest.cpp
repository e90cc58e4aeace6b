/*
 * Tests the mediation adapter against a fake SDK that the test controls by hand. The adapter
 * subscribes when it is constructed, loads its formats once the SDK reports its start, and from
 * then on reacts to load, display, reward and close events. The tests trigger those events in a
 * chosen order and check the completions, the log, the load counts and the revenue records. Retry
 * delays run on virtual time in quarter-second frames. Load counts include the load made at start,
 * so a format that has been through one close and reload stands at 2.
 */
#include "TovrenSdk/ads/AdsMax.h"

#include <gtest/gtest.h>

#include "TovrenSdk/TovrenConfig.h"
#include "tests/TovrenSdk/ads/AdsTestSupport.h"

using namespace Tovren;

namespace {

using F = MediationAdFormat;

class AdsMaxTest : public adstest::AdsTest {
protected:
    const TovrenConfig& cfg() { return TovrenConfig::CONFIG; }
    // Construction comes first, because the adapter must already be subscribed when the SDK
    // reports its start. On return one load per configured full-screen format has been made.
    std::unique_ptr<AdsMax> Start() {
        auto ads = std::make_unique<AdsMax>(sdk);
        sdk->CompleteInitialization();
        return ads;
    }
};

TEST_F(AdsMaxTest, StartsTheSdkThenLoadsEveryFormatAndPreparesHiddenBanners) {
    // The banner ids have to be in place before the start, because the banners are created from
    // the configuration at that point.
    ConfigureSdk("maxBannerTop=00aa11bb22cc33dd");
    auto ads = std::make_unique<AdsMax>(sdk);
    EXPECT_EQ(sdk->sdkKey(), cfg().maxSdkKey);
    EXPECT_EQ(sdk->initializeCalls(), 1);
    EXPECT_TRUE(sdk->loads().empty()) << "nothing loads before the SDK is up";

    sdk->CompleteInitialization();
    sdk->CompleteInitialization();  // a repeated start report changes nothing
    EXPECT_EQ(world.log().Count("MAX: Initialized"), 1);
    ASSERT_EQ(sdk->loads().size(), 3u);
    EXPECT_EQ(sdk->loads()[0].adUnitId, cfg().maxInterstitial);
    EXPECT_EQ(sdk->loads()[1].adUnitId, cfg().maxRewarded);
    EXPECT_EQ(sdk->loads()[2].adUnitId, cfg().maxAppOpen);
    EXPECT_TRUE(world.log().Contains("MAX: Interstitial is loading..."));
    EXPECT_TRUE(world.log().Contains("MAX: Rewarded video is loading..."));

    const auto* bottom = sdk->Banner(cfg().maxBannerBottom);
    const auto* top = sdk->Banner(cfg().maxBannerTop);
    ASSERT_TRUE(bottom && top);
    EXPECT_EQ(bottom->position, MediationBannerPosition::BottomCenter);
    EXPECT_EQ(top->position, MediationBannerPosition::TopCenter);
    for (const auto* b : {bottom, top}) {
        ASSERT_TRUE(b->backgroundColor.has_value());
        // Zero alpha makes the background fully transparent.
        EXPECT_EQ(b->backgroundColor->a, 0.0f);
        // Each banner is hidden once as part of its creation, and later hide counts include that
        // call.
        EXPECT_EQ(b->hideCalls, 1);
        EXPECT_FALSE(b->visible);
    }
    EXPECT_EQ(ads->_bannerID, cfg().maxBannerBottom);
    // Still one subscriber after two start reports, so the app-open subscription is not repeated.
    EXPECT_EQ(sdk->appOpen.hidden.count(), 1);
}

TEST_F(AdsMaxTest, EmptyUnitsSkipTheirBannerAndTheAppOpenCycle) {
    ConfigureSdk("maxAppOpen=");
    auto ads = Start();
    EXPECT_EQ(sdk->LoadCount(F::AppOpen), 0);
    EXPECT_EQ(sdk->appOpen.hidden.count(), 0);
    EXPECT_EQ(sdk->Banner(""), nullptr) << "no top banner is created for the empty id";
    ads->ShowAppOpen(nullptr);  // still asks the SDK, and only loads
    EXPECT_EQ(sdk->readinessQueries(F::AppOpen), 1);
    EXPECT_EQ(sdk->LoadCount(F::AppOpen), 1);
    EXPECT_EQ(sdk->ShowCount(F::AppOpen), 0);
}

// The reload after n consecutive failures waits 2^min(6, n) s of unscaled time, whatever the
// time scale; a success starts the count again.
TEST_F(AdsMaxTest, FailedLoadsRetryWithDoublingDelaysCappedAt64Seconds) {
    struct Format {
        F format;
        std::string unit;
        std::string failure;
        std::string loading;
        // A pointer to member lets the same loop read the retry counter of either format.
        int AdsMax::*attempts;
    };
    const Format formats[] = {
        {F::Interstitial, cfg().maxInterstitial, "MAX: Interstital load failed with error code ",
         "MAX: Interstitial is loading...", &AdsMax::_interstitialRetryAttempt},
        {F::Rewarded, cfg().maxRewarded, "MAX: Rewarded Video load failed with error code ",
         "MAX: Rewarded video is loading...", &AdsMax::_rewardedRetryAttempt},
    };
    // With the game frozen, RunFor still has to bring the retries due, which shows that the delay
    // does not use scaled time.
    world->SetTimeScale(0);
    for (const Format& f : formats) {
        SCOPED_TRACE(ToString(f.format));
        auto ads = Start();
        // Runs one failure and pins its retry to a single frame. For a delay of 2 s, nothing may
        // load during the first 1.75 s, and exactly one load must follow in the next frame, at 2
        // s.
        auto failOnceAndWait = [&](double expectedDelay) {
            const int loads = sdk->LoadCount(f.format);
            sdk->FailLoad(f.format, f.unit, MediationErrorCode::NoFill);
            std::string delay = std::to_string(static_cast<int>(expectedDelay));
            EXPECT_TRUE(world.log().Contains(f.failure + "NoFill\nRetrying in " + delay + "s..."));
            world->RunFor(expectedDelay - 0.25);
            EXPECT_EQ(sdk->LoadCount(f.format), loads) << "not before " << expectedDelay << " s";
            world->Step();
            EXPECT_EQ(sdk->LoadCount(f.format), loads + 1) << "at " << expectedDelay << " s";
        };
        // Three failures raise the counter to 3, and the successful load then sets it to 0, so the
        // second series begins at 2 s again and not at 16 s.
        for (double d : {2, 4, 8}) failOnceAndWait(d);
        sdk->FinishLoad(f.format, f.unit);
        EXPECT_EQ((*ads).*(f.attempts), 0);
        // The sixth failure reaches 2^6 = 64 s. The seventh and eighth wait just as long, although
        // the counter itself goes on to 8: only the exponent is capped.
        for (double d : {2, 4, 8, 16, 32, 64, 64, 64}) failOnceAndWait(d);
        EXPECT_EQ((*ads).*(f.attempts), 8);
        // Drops this adapter's subscriptions before the next round creates another on the same
        // SDK. Two live adapters would both answer each failure and double the loads.
        ads.reset();
        world.log().Clear();
    }
}

TEST_F(AdsMaxTest, AFailureWhileARetryIsPendingReplacesIt) {
    auto ads = Start();
    const int loads = sdk->LoadCount(F::Interstitial);
    sdk->FailLoad(F::Interstitial, cfg().maxInterstitial);  // retry in 2 s
    world->RunFor(1);
    sdk->FailLoad(F::Interstitial, cfg().maxInterstitial);  // cancels it; retry in 4 s
    // The first retry was due at 2 s and its replacement at 1 + 4 = 5 s. This run ends at 11 s,
    // past both, so one extra load instead of two proves the cancellation.
    world->RunFor(10);
    EXPECT_EQ(sdk->LoadCount(F::Interstitial), loads + 1);
}

TEST_F(AdsMaxTest, DestroyingTheAdapterCancelsItsRetriesAndItsSubscriptions) {
    auto ads = Start();
    sdk->FailLoad(F::Rewarded, cfg().maxRewarded);
    const int loads = sdk->LoadCount(F::Rewarded);
    ads.reset();
    // Longer than the 2 s delay of the pending retry, which would have loaded by now had it
    // survived.
    world->RunFor(5);
    EXPECT_EQ(sdk->LoadCount(F::Rewarded), loads);
    EXPECT_EQ(sdk->interstitial.hidden.count(), 0);
    EXPECT_EQ(sdk->initialized.count(), 0);
    sdk->Hide(F::Interstitial);  // nothing left to call
}

// The outcome is settled when the ad is hidden: a reward before that gives true, and one after it
// changes nothing. The fixture has already made the rewarded ad ready.
TEST_F(AdsMaxTest, RewardedResultIsWhetherTheRewardCameBeforeTheClose) {
    auto ads = Start();
    std::vector<bool> results;
    auto record = [&](bool ok) { results.push_back(ok); };

    ads->ShowRewarded(record);
    sdk->Display(F::Rewarded);
    sdk->Hide(F::Rewarded);
    sdk->GrantReward();  // too late for that show
    ads->ShowRewarded(record);
    sdk->GrantReward();
    sdk->Hide(F::Rewarded);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_TRUE(world.log().Contains("MAX: Rewarded Video displayed"));
    EXPECT_TRUE(world.log().Contains("Rewarded Video received reward"));
    EXPECT_EQ(world.log().Count("MAX: Rewarded Video dismissed"), 2);
    // One load at start plus one after each of the two closes.
    EXPECT_EQ(sdk->LoadCount(F::Rewarded), 3) << "each close loads the next ad";
}

TEST_F(AdsMaxTest, DisplayFailuresEndTheRequestAndLoadAgainAtOnce) {
    auto ads = Start();
    int closed = 0;
    std::vector<bool> results;
    ads->ShowInterstitial([&] { ++closed; });
    sdk->FailDisplay(F::Interstitial, MediationErrorCode::AlreadyShowing);
    sdk->Hide(F::Interstitial);  // a stray close after the failure calls nobody again
    ads->ShowRewarded([&](bool ok) { results.push_back(ok); });
    // The reward arrives before the failure on purpose: the failed display must still override it
    // and answer false.
    sdk->GrantReward();
    sdk->FailDisplay(F::Rewarded, MediationErrorCode::NotReady);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(results, std::vector<bool>{false}) << "a rewarded ad that never showed earns nothing";
    EXPECT_TRUE(world.log().Contains("MAX: Interstitial failed to display with error code AlreadyShowing"));
    EXPECT_TRUE(world.log().Contains("MAX: Rewarded Video failed to display with error code: NotReady"));
    EXPECT_EQ(sdk->LoadCount(F::Interstitial), 3);  // start, after the failure, after the stray close
    // One load at start and one right after the failed display, with no retry delay in between.
    EXPECT_EQ(sdk->LoadCount(F::Rewarded), 2);
}

TEST_F(AdsMaxTest, RequestsBeforeTheSdkHasStartedAreAnsweredAtOnce) {
    AdsMax ads(sdk);  // its start is still to come
    // The fixture makes the other two formats ready. With this one ready as well, the immediate
    // answers can only be due to the SDK not having started.
    sdk->SetReady(F::AppOpen, cfg().maxAppOpen, true);
    std::vector<std::string> answers;
    ads.ShowInterstitial([&] { answers.push_back("interstitial"); });
    ads.ShowRewarded([&](bool ok) { answers.push_back(ok ? "rewarded earned" : "rewarded"); });
    ads.ShowAppOpen([&] { answers.push_back("app-open"); });
    EXPECT_EQ(answers, (std::vector<std::string>{"interstitial", "rewarded", "app-open"}));
    for (F format : {F::Interstitial, F::Rewarded, F::AppOpen}) EXPECT_EQ(sdk->ShowCount(format), 0);

    sdk->CompleteInitialization();
    ads.ShowInterstitial([&] { answers.push_back("interstitial"); });
    EXPECT_EQ(sdk->ShowCount(F::Interstitial), 1) << "once started, requests show";
    // After the start a completion waits for the close, so the fourth answer appears only now.
    sdk->Hide(F::Interstitial);
    EXPECT_EQ(answers.back(), "interstitial");
    // Three early answers and this one: none of the earlier completions runs a second time.
    EXPECT_EQ(answers.size(), 4u);
}

TEST_F(AdsMaxTest, ACompletionThatThrowsDoesNotStopTheCycle) {
    auto ads = Start();
    // The exception must be caught inside the adapter and logged as an error. If it escaped, the
    // close handling would end before the next load.
    ads->ShowInterstitial([] { throw std::runtime_error("caller bug"); });
    sdk->Hide(F::Interstitial);
    EXPECT_TRUE(world.log().Contains(LogType::Error, "caller bug"));
    // The load at start and the reload after the close.
    EXPECT_EQ(sdk->LoadCount(F::Interstitial), 2);
}

TEST_F(AdsMaxTest, PaidImpressionsGoToAnalyticsAndAttribution) {
    auto ads = Start();
    const F formats[] = {F::Interstitial, F::Rewarded, F::Banner, F::AppOpen};
    for (F format : formats) {
        MediationAdInfo info;
        info.format = format;
        info.adUnitId = "unit-" + std::string(ToString(format));
        info.networkName = "NetX";
        info.placement = "level_end";
        // More digits than a currency needs, so that rounding or a trip through float on the way
        // to either service would show.
        info.revenue = 0.0123456789;
        sdk->PayRevenue(info);
    }
    ASSERT_EQ(analytics->events().size(), 4u);
    ASSERT_EQ(attribution->adRevenues.size(), 4u);
    // Records keep the order of the formats array, so index 1 is the rewarded impression and index
    // 2, used for attribution below, is the banner.
    const auto e = analytics->events()[1];
    EXPECT_EQ(e.name, "ad_impression");
    const std::vector<AnalyticsParameter> expected{
        {"ad_platform", "AppLovin"}, {"ad_source", "NetX"},   {"ad_unit_name", "unit-rewarded"},
        {"ad_format", "level_end"},  {"value", 0.0123456789}, {"currency", "USD"}};
    // Comparing the whole vector fixes the order and the types of the parameters as well as their
    // values.
    EXPECT_EQ(e.parameters, expected);
    const auto& r = attribution->adRevenues[2];
    EXPECT_EQ(r.source, "applovin_max_sdk");
    EXPECT_EQ(r.revenue, 0.0123456789);
    EXPECT_EQ(r.currency, "USD");
    EXPECT_EQ(r.adRevenueNetwork, "NetX");
    EXPECT_EQ(r.adRevenueUnit, "unit-banner");
    EXPECT_EQ(r.adRevenuePlacement, "level_end");
    EXPECT_TRUE(sink->events->empty()) << "revenue bypasses the fan-out logger";
}

TEST_F(AdsMaxTest, BannersThroughTheFacadeStayUpUntilTheirOwnHide) {
    ConfigureSdk("maxBannerTop=00aa11bb22cc33dd");
    TovrenAdsSdk::InitAds();
    sdk->CompleteInitialization();
    TovrenAdsSdk::ShowBanner(AdsBannerPosition::Bottom);
    TovrenAdsSdk::ShowBanner(AdsBannerPosition::Top);
    EXPECT_EQ(sdk->VisibleBanners().size(), 2u);
    // Hides the banner at the position shown last, which is the top one; the bottom one stays up.
    TovrenAdsSdk::HideBanner();
    EXPECT_EQ(sdk->VisibleBanners(), std::vector<std::string>{cfg().maxBannerBottom});
    TovrenAdsSdk::SetBannerPosition(AdsBannerPosition::Center);  // leaves the choice as it is
    TovrenAdsSdk::HideBanner();
    // One hide at creation and one from each HideBanner call. The second call reaches the top
    // banner again because Center did not change the selected position.
    EXPECT_EQ(sdk->Banner(cfg().maxBannerTop)->hideCalls, 3);

    EXPECT_EQ(TovrenAdsSdk::GetBannerSize(), (std::pair<float, float>{320, 50}));
    // The size is worked out at each call, so the change takes effect without a new start.
    sdk->tablet = true;
    EXPECT_EQ(TovrenAdsSdk::GetBannerSize(), (std::pair<float, float>{728, 90}));
}

TEST_F(AdsMaxTest, BannerEventsAreLoggedAndTheLoadedCallbackRuns) {
    auto ads = Start();
    int loaded = 0;
    ads->ConstructBannerLoadedCallback([&] { ++loaded; });
    sdk->FinishLoad(F::Banner, cfg().maxBannerBottom);
    sdk->FailLoad(F::Banner, cfg().maxBannerBottom, MediationErrorCode::Timeout);
    sdk->Click(F::Banner);
    // Only the successful load runs the callback; the failure and the click are just logged.
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(world.log().Contains("MAX: Banner loaded"));
    EXPECT_TRUE(world.log().Contains("MAX: Banner ad failed to load with error code Timeout"));
    EXPECT_TRUE(world.log().Contains("MAX: Banner ad clicked"));
}

TEST_F(AdsMaxTest, AppOpenShowsWhenReadyAndOtherwiseLoadsAndAnswersAtOnce) {
    auto ads = Start();
    int closed = 0;
    // The fixture leaves app-open ads not ready, so this first request takes the branch that loads
    // and answers inside the call.
    ads->ShowAppOpen([&] { ++closed; });
    EXPECT_EQ(closed, 1) << "nothing is ready: the caller is not left waiting";
    // One load at start and one from the request that found nothing ready.
    EXPECT_EQ(sdk->LoadCount(F::AppOpen), 2);

    sdk->FinishLoad(F::AppOpen, cfg().maxAppOpen);
    ads->ShowAppOpen([&] { ++closed; });
    EXPECT_EQ(sdk->ShowCount(F::AppOpen), 1);
    // Still 1 while the ad is on screen: once an ad really shows, the answer waits for its close.
    EXPECT_EQ(closed, 1);
    sdk->Hide(F::AppOpen);
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(world.log().Contains("MAX: AppOpen OnAdHiddenEvent"));
    EXPECT_EQ(sdk->LoadCount(F::AppOpen), 2) << "no reload follows a close";
}

}  // namespace
