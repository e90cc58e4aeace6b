/*
 * Drives a simulated ad network on virtual time and checks what it reports and when. Requests go
 * in through the load and show calls, answers come back as events in later frames, and a recorder
 * turns those events into strings, so one comparison covers both content and order. The world
 * advances in quarter-second frames, and the chosen latencies are multiples of that step, so a
 * test can stop one frame short of an answer and then step onto it. One test puts the ads facade
 * on top of the simulator, and others cover configuration parsing, worlds that end early and the
 * on-screen overlay.
 */
#include "platform/ads/AdNetworkSimulator.h"

#include <gtest/gtest.h>

#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/ads/AdsMax.h"
#include "platform/FileUtil.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ui/UI.h"

#include <algorithm>
#include "tests/TovrenSdk/ads/AdsTestSupport.h"

using namespace Tovren;

namespace {

using F = MediationAdFormat;

// Takes chance out of loading: a fill rate of 1 makes each valid load succeed. In quarter-second
// frames, start-up takes 2 frames, a load 4 and a full show 20. Tests that need a failure change
// single fields of the returned copy.
AdSimulatorConfig Certain() {
    AdSimulatorConfig c;
    c.initLatency = 0.5;
    for (auto* f : {&c.interstitial, &c.rewarded, &c.banner, &c.appOpen}) {
        f->fillRate = 1.0;
        f->loadLatency = 1.0;
        f->showDuration = 5.0;
        f->revenue = 0.01;
    }
    return c;
}

// Flattens events into one ordered list. The handlers capture this, so a Recorder must stay at the
// same address for as long as the attached events can fire.
struct Recorder {
    std::vector<std::string> events;
    void Attach(MediationFullscreenEvents& e, const std::string& prefix) {
        e.loaded.Add([this, prefix](const MediationAdInfo&) { events.push_back(prefix + "loaded"); });
        e.loadFailed.Add([this, prefix](const std::string&, const MediationErrorInfo& err) {
            events.push_back(prefix + "loadFailed:" + ToString(err.code));
        });
        e.displayFailed.Add([this, prefix](const MediationAdInfo&, const MediationErrorInfo& err) {
            events.push_back(prefix + "displayFailed:" + ToString(err.code));
        });
        e.displayed.Add([this, prefix](const MediationAdInfo&) { events.push_back(prefix + "displayed"); });
        e.revenuePaid.Add([this, prefix](const MediationAdInfo& i) {
            // std::to_string writes six decimals, so a revenue of 0.01 is recorded as 0.010000,
            // and the expected strings below must use that form.
            events.push_back(prefix + "paid:" + i.placement + ":" + std::to_string(i.revenue));
        });
        e.rewardReceived.Add([this, prefix](const MediationReward&, const MediationAdInfo&) {
            events.push_back(prefix + "reward");
        });
        e.hidden.Add([this, prefix](const MediationAdInfo&) { events.push_back(prefix + "hidden"); });
    }
};

TEST(AdSimulatorConfig, ShippedFileParsesAndBadFieldsAreNamed) {
    EXPECT_NO_THROW(AdSimulatorConfig::Load(FileUtil::Join(TH_DEFAULT_ASSETS_DIR, "ads/simulator.json")));
    struct Case {
        const char* json;
        const char* mentions;
    };
    // Each message has to name the full path of the bad field, down to the array index: NoFill at
    // index 0 is a valid code, so the complaint is about errorCodes[1].
    const Case cases[] = {
        {R"({"formats": {"rewarded": {"fillRate": 1.5}}})",
         "formats.rewarded.fillRate must be a number from 0 to 1, not 1.5"},
        {R"({"formats": {"banner": {"loadLatency": -1}}})",
         "formats.banner.loadLatency must be a number of at least 0, not -1"},
        {R"({"formats": {"interstitial": {"errorCodes": ["NoFill", "Nope"]}}})",
         "formats.interstitial.errorCodes[1]"},
        {R"({"formats": {"appOpen": {"errorCodes": []}}})", "formats.appOpen.errorCodes"},
        {R"({"tablet": "yes"})", "tablet must be true or false, not \"yes\""},
        {R"({"seed": -3})", "seed"},
        {R"({"formats": [] })", "formats must be an object"},
        {R"({"initLatency": 0.2,)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            AdSimulatorConfig::Parse(c.json, "sim.json");
            // This failure is not fatal, so the remaining cases still run after one is wrongly
            // accepted.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            std::string message = e.what();
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test that the message begins with the source name given to Parse.
            EXPECT_EQ(message.rfind("sim.json: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        }
    }
    // An unknown key is tolerated, unlike a known key with a bad value.
    auto parsed = AdSimulatorConfig::Parse(
        R"({"tablet": true, "unknown": 1, "formats": {"rewarded": {"errorCodes": ["Timeout"], "revenue": 0.5}}})",
        "x");
    EXPECT_TRUE(parsed.tablet);
    EXPECT_EQ(parsed.rewarded.errorCodes, std::vector<MediationErrorCode>{MediationErrorCode::Timeout});
    EXPECT_EQ(parsed.rewarded.revenue, 0.5);
    // Compared with a default-constructed config instead of a literal, so the test still holds
    // when the default changes.
    EXPECT_EQ(parsed.interstitial.fillRate, AdSimulatorFormatConfig().fillRate)
        << "missing fields keep defaults";
}

TEST(AdNetworkSimulator, LoadsAnswerAfterTheirLatencyWithAFillOrAConfiguredError) {
    TestWorld w(adstest::QuarterSecondFrames());
    AdSimulatorConfig config = Certain();
    // With no fills and a single configured error, the failure can only be Timeout.
    config.rewarded.fillRate = 0.0;
    config.rewarded.errorCodes = {MediationErrorCode::Timeout};
    auto sim = std::make_shared<AdNetworkSimulator>(config);
    Recorder inter, rew;
    inter.Attach(sim->interstitial, "");
    rew.Attach(sim->rewarded, "");
    int initialized = 0;
    sim->initialized.Add([&] { ++initialized; });
    sim->InitializeSdk();
    w->RunFor(0.5);
    EXPECT_EQ(initialized, 1);

    sim->LoadInterstitial("i");
    sim->LoadInterstitial("i");  // one answer for both
    sim->LoadRewardedAd("r");
    // Three frames reach 0.75 s, one short of the 1 s latency. The next step reaches it, and both
    // the fill and the failure arrive in that frame.
    w->RunFor(0.75);
    EXPECT_TRUE(inter.events.empty());
    EXPECT_FALSE(sim->IsInterstitialReady("i"));
    w->Step();
    // The whole list is compared, so a second answer to the doubled request would fail here.
    EXPECT_EQ(inter.events, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(sim->IsInterstitialReady("i"));
    EXPECT_EQ(rew.events, std::vector<std::string>{"loadFailed:Timeout"});

    // An empty unit id is refused even though this format always fills.
    sim->LoadInterstitial("");
    w->RunFor(1);
    EXPECT_EQ(inter.events.back(), "loadFailed:InvalidAdUnit");
}

TEST(AdNetworkSimulator, RewardedEarnsOnlyWhenWatchedToTheEndEvenWhilePaused) {
    TestWorld w(adstest::QuarterSecondFrames());
    auto sim = std::make_shared<AdNetworkSimulator>(Certain());
    Recorder rec;
    rec.Attach(sim->rewarded, "");
    sim->InitializeSdk();
    w->RunFor(0.5);
    w->SetTimeScale(0);  // a paused game does not hold the ad open

    sim->LoadRewardedAd("r");
    w->RunFor(1);
    sim->ShowRewardedAd("r", "shop", "");
    EXPECT_FALSE(sim->IsRewardedAdReady("r")) << "a shown ad is used up";
    // The display and its revenue are reported one frame after the show call, not from inside it.
    w->Step();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"loaded", "displayed", "paid:shop:0.010000"}));
    ASSERT_TRUE(sim->showing().has_value());
    // Together with the step above this makes 4.75 s, still short of the 5 s show, so no fourth
    // event may exist. The next half second passes the end.
    w->RunFor(4.5);
    EXPECT_EQ(rec.events.size(), 3u);
    w->RunFor(0.5);
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"loaded", "displayed", "paid:shop:0.010000", "reward", "hidden"}));
    EXPECT_FALSE(sim->showing().has_value());

    rec.events.clear();
    sim->LoadRewardedAd("r");
    w->RunFor(1);
    sim->ShowRewardedAd("r", "", "");
    // The recorder listens to rewarded events only, so the check is that this request leaves the
    // running rewarded show undisturbed.
    sim->ShowInterstitial("i", "", "");  // one full-screen ad at a time
    w->RunFor(2);
    EXPECT_TRUE(sim->CloseAd());
    // Runs well past the natural end of the closed show, to prove that its end no longer brings a
    // reward or a second hidden event.
    w->RunFor(10);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"loaded", "displayed", "paid::0.010000", "hidden"}));
    EXPECT_FALSE(sim->CloseAd());
}

TEST(AdNetworkSimulator, ShowsThatCannotHappenFailToDisplayOnTheNextFrame) {
    TestWorld w(adstest::QuarterSecondFrames());
    AdSimulatorConfig config = Certain();
    config.interstitial.displayFailRate = 1.0;
    auto sim = std::make_shared<AdNetworkSimulator>(config);
    Recorder rec;
    rec.Attach(sim->interstitial, "");
    sim->InitializeSdk();
    w->RunFor(0.5);
    // Nothing has been loaded for this unit, so the reason is NotReady. Further down the ad is
    // loaded first, and the display failure rate of 1 then gives DisplayFailed.
    sim->ShowInterstitial("i", "", "");
    EXPECT_TRUE(rec.events.empty()) << "never from inside the call";
    w->Step();
    EXPECT_EQ(rec.events, std::vector<std::string>{"displayFailed:NotReady"});
    sim->LoadInterstitial("i");
    w->RunFor(1);
    sim->ShowInterstitial("i", "", "");
    w->Step();
    EXPECT_EQ(rec.events.back(), "displayFailed:DisplayFailed");
    // A failed display uses up the loaded ad just as a successful one does.
    EXPECT_FALSE(sim->IsInterstitialReady("i"));
}

// The whole desktop path: facade, adapter and simulator, on virtual time.
class SimulatedAdsTest : public adstest::AdsTest {};

TEST_F(SimulatedAdsTest, FacadeOverTheSimulatorGrantsARewardWhenTheAdRunsOut) {
    auto sim = std::make_shared<AdNetworkSimulator>(Certain());
    // Puts the simulator in place of the fixture's fake. It has to exist before InitAds, which
    // starts the ads on the current SDK.
    ScopedMediationSdk scope(sim);
    ConfigureSdk("maxBannerTop=");
    TovrenAdsSdk::InitAds();
    // Start-up takes 0.5 s and the load 1 s, so about 1.5 s of the 3 s limit is needed.
    EXPECT_TRUE(world->RunUntil([] { return TovrenAdsSdk::IsRewardedReady(); }, 3));
    std::vector<bool> rewards;
    TovrenAdsSdk::ShowRewarded([&](bool ok) { rewards.push_back(ok); }, "mainscene", {"log", 1});
    // Stops before the 5 s show can end. The next half second brings the total to 5.25 s, when the
    // reward must have arrived.
    world->RunFor(4.75);
    EXPECT_TRUE(rewards.empty());
    world->RunFor(0.5);
    EXPECT_EQ(rewards, std::vector<bool>{true});
    ASSERT_EQ(analytics->events().size(), 1u);
    EXPECT_EQ(analytics->events()[0].name, "ad_impression");
    EXPECT_TRUE(world->RunUntil([] { return TovrenAdsSdk::IsRewardedReady(); }, 3)) << "the next ad loads";

    TovrenAdsSdk::ShowBanner(AdsBannerPosition::Bottom);
    world->Step();
    EXPECT_TRUE(sim->IsBannerVisible(TovrenConfig::CONFIG.maxBannerBottom));
    EXPECT_EQ(sim->BannerPosition(TovrenConfig::CONFIG.maxBannerBottom),
              MediationBannerPosition::BottomCenter);
}

}  // namespace

namespace {

// Pending answers belong to the world in which they were requested, while the simulator outlives
// it. A request whose world has gone must not count as still pending, or later requests would wait
// for an answer that cannot come.
TEST(AdNetworkSimulator, AnswersLostWithTheirWorldDoNotBlockTheNextOne) {
    auto sim = std::make_shared<AdNetworkSimulator>(Certain());
    int initialized = 0, loaded = 0;
    sim->initialized.Add([&] { ++initialized; });
    sim->interstitial.loaded.Add([&](const MediationAdInfo&) { ++loaded; });
    {
        TestWorld first(adstest::QuarterSecondFrames());
        sim->InitializeSdk();  // the world ends before the answer
    }
    TestWorld second(adstest::QuarterSecondFrames());
    sim->InitializeSdk();
    second->RunFor(0.5);
    // Exactly one start report: the request made in the first world never answers late.
    EXPECT_EQ(initialized, 1);
    {
        TestWorld third(adstest::QuarterSecondFrames());
        // Repeated loads of one unit share an answer, so a lost load that still looked pending
        // would swallow the request made in the fourth world.
        sim->LoadInterstitial("i");
    }
    TestWorld fourth(adstest::QuarterSecondFrames());
    sim->LoadInterstitial("i");
    fourth->RunFor(1);
    EXPECT_EQ(loaded, 1);
    sim->ShowInterstitial("i", "", "");
    // The show is registered inside the call, before any frame has run.
    EXPECT_TRUE(sim->showing().has_value());
}

}  // namespace

namespace {

TEST(AdNetworkSimulator, OverlayCountsDownAndItsCloseButtonForfeitsTheReward) {
    TestWorld w(adstest::QuarterSecondFrames());
    auto sim = std::make_shared<AdNetworkSimulator>(Certain());
    Recorder rec;
    rec.Attach(sim->rewarded, "");
    sim->InitializeSdk();
    sim->LoadRewardedAd("r");
    // Two seconds cover the start-up and the load together, 1.5 s in all.
    w->RunFor(2);
    sim->ShowRewardedAd("r", "", "");
    // The overlay is created within the show call, so it can be found without a step.
    GameObject* overlay = GameObject::Find(AdOverlay::kObjectName);
    ASSERT_NE(overlay, nullptr);
    auto* countdown = overlay->transform.Find("Countdown")->gameObject()->GetComponent<UIText>();
    EXPECT_EQ(countdown->text, "Reward in 5s");
    w->RunFor(2);
    EXPECT_EQ(countdown->text, "Reward in 3s");
    overlay->transform.Find("Close")->gameObject()->GetComponent<Button>()->Click();
    // The click is followed by one frame, after which both the hidden event and the removal of the
    // overlay must be visible.
    w->Step();
    EXPECT_EQ(rec.events.back(), "hidden");
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "reward"), 0);
    EXPECT_EQ(GameObject::Find(AdOverlay::kObjectName), nullptr);

    AdSimulatorConfig quiet = Certain();
    quiet.overlay = false;
    auto headless = std::make_shared<AdNetworkSimulator>(quiet);
    headless->InitializeSdk();
    headless->LoadInterstitial("i");
    w->RunFor(2);
    headless->ShowInterstitial("i", "", "");
    EXPECT_TRUE(headless->showing().has_value());
    // Means something only because the first overlay was shown to be gone above.
    EXPECT_EQ(GameObject::Find(AdOverlay::kObjectName), nullptr);
    EXPECT_FALSE(AdSimulatorConfig::Parse(R"({"overlay": false})", "x").overlay);
}

}  // namespace
