/*
 * Exercises what sits below the ads facade: the adapter that only logs, the watcher that asks for
 * an app-open ad on resume, and the attribution calls. The ads fixture starts the SDK without its
 * services, so each test calls InitAds or AdjustManager itself. Results are read from the world's
 * log, the fake mediation SDK and the fake attribution service. Configuration and adapter factory
 * have to be set before the Init call that uses them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/ads/AdjustManager.h"
#include "TovrenSdk/ads/AdsDebug.h"
#include "TovrenSdk/ads/TovrenAppOpenManager.h"
#include "tests/TovrenSdk/ads/AdsTestSupport.h"

using namespace Tovren;
using adstest::kInstall;

namespace {

class AdaptersTest : public adstest::AdsTest {};

TEST_F(AdaptersTest, DebugAdapterLogsEachRequestAndCompletesAtOnce) {
    // The fixture leaves the factory empty, which selects the default adapter, so the logging one
    // has to be set before InitAds.
    TovrenAdsSdk::SetAdapterFactory([] { return std::make_shared<AdsDebug>(); });
    TovrenAdsSdk::InitAds();
    std::vector<bool> rewards;
    int closed = 0, appOpen = 0;
    // The interstitial first: a rewarded video starts the gap before the next one again.
    EXPECT_TRUE(TovrenAdsSdk::ShowInterstitial([&] { ++closed; }, "mainscene", {}));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(world.log().Contains("Ads: Show interstitial called"));
    TovrenAdsSdk::ShowRewarded([&](bool ok) { rewards.push_back(ok); }, "mainscene", {"log", 1});
    EXPECT_EQ(rewards, std::vector<bool>{true});
    EXPECT_TRUE(world.log().Contains("Ads: Show reward called"));
    TovrenAdsSdk::ShowBanner(AdsBannerPosition::Bottom);
    TovrenAdsSdk::HideBanner();
    EXPECT_TRUE(world.log().Contains("Ads: Show banner called"));
    EXPECT_TRUE(world.log().Contains("Ads: Hide banner called"));
    TovrenAdsSdk::ShowAppOpen([&] { ++appOpen; });
    EXPECT_EQ(appOpen, 1) << "an app-open request completes instead of failing";
    EXPECT_EQ(TovrenAdsSdk::GetBannerSize(), (std::pair<float, float>{0, 0}));
    // The logging adapter answers by itself and the mediation SDK is never asked to show anything.
    EXPECT_TRUE(sdk->shows().empty());
}

TEST_F(AdaptersTest, AppOpenWatcherAsksOnResumeAndSurvivesSceneLoads) {
    world->AddScene("AdsEmptyScene", [] {});
    // An ad is ready from the start, so the refusal on the first resume can come only from the
    // install rule. In float steps of 128 s, 30 s after install still counts as 0.
    sdk->SetReady(MediationAdFormat::AppOpen, TovrenConfig::CONFIG.maxAppOpen, true);
    TovrenAdsSdk::InitAds();
    sdk->CompleteInitialization();
    auto* first = TovrenAppOpenManager::INSTANCE;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name, "TovrenAppOpen");
    world->LoadSceneNow("AdsEmptyScene");
    world->Step();
    EXPECT_NE(GameObject::Find("TovrenAppOpen"), nullptr);

    clock.SetEpochSeconds(kInstall + 30);  // below the app-open rule
    world->SetApplicationPaused(true);
    world->SetApplicationPaused(false);
    EXPECT_EQ(sdk->ShowCount(MediationAdFormat::AppOpen), 0);

    clock.SetEpochSeconds(kInstall + 1000);
    world->SetApplicationPaused(true);
    EXPECT_EQ(sdk->ShowCount(MediationAdFormat::AppOpen), 0) << "going to the background asks nothing";
    world->SetApplicationPaused(false);
    EXPECT_EQ(sdk->ShowCount(MediationAdFormat::AppOpen), 1);

    // A second InitAds adds a watcher and leaves the old one alive, so the pointer in first stays
    // valid and two objects are found.
    TovrenAdsSdk::InitAds();
    EXPECT_NE(TovrenAppOpenManager::INSTANCE, first) << "the newest watcher is the instance";
    EXPECT_EQ(FindObjectsOfType<TovrenAppOpenManager>().size(), 2u);
}

TEST_F(AdaptersTest, AttributionStartsOnlyWithEveryRequiredToken) {
    struct Case {
        const char* emptyField;
        bool starts;
    };
    // The row that starts has to stay last: the list of starts is cleared for each row, and the
    // checks after the loop read the one that this row leaves.
    const Case cases[] = {
        {"adjustAppToken", false},          {"adjustEventShowInterstitial", false},
        {"adjustEventShowRewarded", false}, {"adjustEventCompleteRewarded", false},
        {"adjustEventTokenIAP", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emptyField);
        // One field is empty at a time. If the emptied fields added up from row to row, the last
        // row could not start.
        ConfigureSdk(std::string(c.emptyField) + "=");
        attribution->starts.clear();
        world.log().Clear();
        if (c.starts) {
            EXPECT_NO_THROW(AdjustManager::Init());
            EXPECT_EQ(attribution->starts.size(), 1u);
        } else {
            try {
                AdjustManager::Init();
                // Unlike FAIL, ADD_FAILURE does not leave the test, so the remaining rows still
                // run.
                ADD_FAILURE() << "Init accepted an empty token";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "You mush config Adjust in TovrenConfig class");
            }
            EXPECT_TRUE(attribution->starts.empty());
        }
        // Expected in both outcomes, so the line has to be logged before the tokens are checked.
        // Clearing the log above keeps an earlier row from satisfying this.
        EXPECT_TRUE(world.log().Contains("InitAdjust"));
    }
    const AttributionConfig& start = attribution->starts.at(0);
    EXPECT_EQ(start.appToken, TovrenConfig::CONFIG.adjustAppToken);
    EXPECT_EQ(start.environment, AttributionEnvironment::Production);
    EXPECT_FALSE(start.allowSuppressLogLevel);
    EXPECT_EQ(start.logLevel, AttributionLogLevel::Suppress);
}

TEST_F(AdaptersTest, AttributionEventsCarryTheirTokensAndPurchaseRevenue) {
    // These calls work without a prior Init in this fixture, and the indexes below follow the call
    // order.
    AdjustManager::ShowInterstitial();
    AdjustManager::ShowRewarded();
    AdjustManager::CompleteRewarded();
    AdjustManager::LogIAPRevenue(1.99, "EUR");
    const auto& c = TovrenConfig::CONFIG;
    ASSERT_EQ(attribution->events.size(), 4u);
    EXPECT_EQ(attribution->events[0].eventToken, c.adjustEventShowInterstitial);
    EXPECT_EQ(attribution->events[1].eventToken, c.adjustEventShowRewarded);
    EXPECT_EQ(attribution->events[2].eventToken, c.adjustEventCompleteRewarded);
    // Only a purchase carries revenue; an ad event leaves the optional unset instead of sending
    // zero.
    EXPECT_FALSE(attribution->events[2].revenue.has_value());
    EXPECT_EQ(attribution->events[3].eventToken, c.adjustEventTokenIAP);
    EXPECT_EQ(attribution->events[3].revenue, 1.99);
    EXPECT_EQ(attribution->events[3].currency, "EUR");
}

}  // namespace
