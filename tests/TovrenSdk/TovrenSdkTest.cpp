/*
 * Starts the SDK, logs events and sends server queries through its static calls, then reads back
 * what the fake analytics, attribution and server clients recorded. The SDK state is process-wide,
 * so the fixture resets it around each test, and the classes here put both loggers in the scene
 * before start-up. Tests then advance world time wherever the event throttle would drop a call.
 * Wall-clock time, the source of the install time, is set separately. A parameterised suite makes
 * start-up throw and expects the later calls to stay silent. One test without a fixture covers the
 * clock helpers.
 */
#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/TovrenSdk.h"

#include <gtest/gtest.h>

#include <climits>

#include "TovrenSdk/AppUtils.h"
#include "TovrenSdk/FirebaseLogger.h"
#include "TovrenSdk/TovrenLogger.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "tests/TovrenSdk/SdkFixture.h"

using namespace Tovren;

namespace {

// The analytics parameter of that name, as text (numbers printed), or "<none>".
std::string Param(const FakeAnalyticsService::Event& e, const std::string& name) {
    // The first match wins, so a name sent twice shows its earlier value.
    for (const auto& p : e.parameters) {
        if (p.name != name)
            continue;
        if (auto* s = std::get_if<std::string>(&p.value))
            return *s;
        if (auto* i = std::get_if<int64_t>(&p.value))
            return std::to_string(*i);
        // Whatever is neither text nor an integer has to be a double here, as std::get throws for
        // any other alternative. std::to_string prints six decimals, so 4.99 would read as
        // 4.990000.
        return std::to_string(std::get<double>(p.value));
    }
    // A visible marker keeps a missing parameter from passing for one that was sent as empty text.
    return "<none>";
}

class TovrenSdkTest : public SdkTest {
protected:
    TovrenSdkTest() {
        // The base constructor has already built the world and reset the SDK, so the loggers join
        // a live scene and are in place before a test calls StartSdk.
        GameObject* sdk = GameObject::Create("TovrenSDK");
        sdk->AddComponent<FirebaseLogger>();
        sdk->AddComponent<TovrenLogger>();
    }
    // Past the launch window, so the first event of each family is accepted.
    void PastLaunch() { world->RunFor(3.05); }
};

TEST_F(TovrenSdkTest, InstallTimeIsFixedOnTheFirstRunAndReadBackLater) {
    // The second world below has to use this same directory, or it would not find the stored
    // install time.
    std::string dataDir = world->options().dataDir;
    StartSdk();
    // The install time is kept as a float of whole seconds. Floats near 1.7e9 are 128 apart and
    // 1700000000 is a multiple of 128, so this value is exact.
    EXPECT_EQ(TovrenSdk::timeInstall, static_cast<float>(int64_t{1700000000}));
    EXPECT_EQ(PlayerPrefs::GetFloat(TovrenSdk::PrefTimeInstall), TovrenSdk::timeInstall);

    // A later run, a day on, on the same device.
    Tovren::SdkState::Reset();
    // A day is 86400 s, or 675 float steps of 128, so an install time written afresh would differ
    // from the first one and fail the last check.
    clock.SetEpochSeconds(1700086400.0);
    WorldOptions again;
    again.dataDir = dataDir;
    TestWorld later(again);
    TovrenSdk::RuntimeInit();
    EXPECT_EQ(TovrenSdk::timeInstall, static_cast<float>(int64_t{1700000000}));
}

TEST_F(TovrenSdkTest, WithoutASplashOnlyTheInstallTimeIsSet) {
    // Called directly because StartSdk would first set the splash flag, and the point here is a
    // start without it.
    TovrenSdk::RuntimeInit();
    EXPECT_NE(TovrenSdk::timeInstall, 0.0f);
    EXPECT_FALSE(TovrenSdk::isInitialized);
    EXPECT_TRUE(attribution->starts.empty());
    EXPECT_FALSE(world.log().Contains("Init ServerLogger"));
}

TEST_F(TovrenSdkTest, StartsEveryServiceInOrder) {
    StartSdk();
    EXPECT_TRUE(TovrenSdk::isInitialized);
    ASSERT_EQ(attribution->starts.size(), 1u);
    EXPECT_EQ(analytics->checkCount(), 1);
    EXPECT_NE(TovrenAdsSdk::s_adsManager, nullptr);
    auto entries = world.log().Entries();
    std::vector<std::string> order;
    // Other lines may be logged in between. Keeping just the three markers checks their order and
    // that none of them appears twice.
    for (const auto& e : entries)
        if (e.message == "Init ServerLogger" || e.message == "InitAdjust" || e.message == "InitFirebase")
            order.push_back(e.message);
    EXPECT_EQ(order, (std::vector<std::string>{"Init ServerLogger", "InitAdjust", "InitFirebase"}));
}

TEST_F(TovrenSdkTest, PlayEventsAreThrottledOnUnscaledTime) {
    StartSdk();
    // The logged level is one above the stored one: 4 here goes out as 5.
    PlayerPrefs::SetInt("Level", 4);
    world->SetTimeScale(0.0f);       // paused game time must not hold the throttle back
    TovrenSdk::levelSetVersion = 7;  // the served set the game plays
    // The first event after launch goes, however soon: nothing came before it.
    EXPECT_TRUE(TovrenSdk::LogPlay(GameLoggerLevelPlayState::PLAY, {"mode", "story"}));
    // WIN is refused 2 s after PLAY and LOSE goes at 3 s. The refused WIN must not restart the
    // wait, or LOSE, coming 1 s after it, would be refused as well.
    world->RunFor(2.0);
    // The answer says whether the event went: a caller that must log it offers it again.
    EXPECT_FALSE(TovrenSdk::LogPlay(GameLoggerLevelPlayState::WIN));
    world->RunFor(1.0);
    EXPECT_TRUE(TovrenSdk::LogPlay(GameLoggerLevelPlayState::LOSE));

    auto events = Events("log_play");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Param(events[0], "state"), "PLAY");
    EXPECT_EQ(Param(events[0], "level"), "5");
    EXPECT_EQ(Param(events[0], "mode"), "story");
    EXPECT_EQ(Param(events[0], "levelSet"), "7");
    EXPECT_EQ(events[0].parameters[0].name, "mode");  // the caller's pairs come first
    EXPECT_EQ(Param(events[1], "state"), "LOSE");
    EXPECT_TRUE(
        world.log().Contains("TovrenLogger: eventName=log_play, "
                             "params=[\"mode\",\"story\",\"level\",5,\"state\",\"PLAY\",\"levelSet\",7]"));
}

TEST_F(TovrenSdkTest, TheLevelOfAStoredLastIntIsLoggedWithoutWrapping) {
    StartSdk();
    // The usual plus one would overflow an int here, so the largest level is expected to go out as
    // 2147483647 and not as a negative number.
    PlayerPrefs::SetInt("Level", INT_MAX);
    PastLaunch();
    TovrenSdk::LogPlay(GameLoggerLevelPlayState::PLAY);
    auto events = Events("log_play");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Param(events[0], "level"), "2147483647");
}

// One row of the fan-out table: an ad event and what it triggers besides log_ads. Both pointers
// are null together, and the token is compared only when an analytics event is named.
struct AdsCase {
    GameLoggerAdsType type;
    GameLoggerAdsState state;
    const char* analyticsEvent;  // nullptr: none
    const char* attributionToken;
};

TEST_F(TovrenSdkTest, AdEventsFanOutByTypeAndState) {
    StartSdk();
    const TovrenConfig& c = TovrenConfig::CONFIG;
    // The tokens are borrowed pointers into the strings of CONFIG, so the configuration must not
    // change while the rows are in use.
    const AdsCase cases[] = {
        {GameLoggerAdsType::INTERSTITIAL, GameLoggerAdsState::SHOW, "ad_show_interstitial",
         c.adjustEventShowInterstitial.c_str()},
        {GameLoggerAdsType::REWARDED, GameLoggerAdsState::SHOW, "ad_show_rewarded",
         c.adjustEventShowRewarded.c_str()},
        {GameLoggerAdsType::REWARDED, GameLoggerAdsState::COMPLETE, "ad_complete_rewarded",
         c.adjustEventCompleteRewarded.c_str()},
        {GameLoggerAdsType::INTERSTITIAL, GameLoggerAdsState::FAIL, nullptr, nullptr},
        {GameLoggerAdsType::OPEN_ADS, GameLoggerAdsState::SHOW, nullptr, nullptr},
        {GameLoggerAdsType::REWARDED_INTER, GameLoggerAdsState::COMPLETE, nullptr, nullptr},
    };
    world->RunFor(0.5);  // let the analytics start-up reach the main thread
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(ToString(k.type)) + "/" + ToString(k.state));
        // Ad events share one throttle, so without this wait the event of the previous row would
        // block this one.
        PastLaunch();
        size_t eventsBefore = analytics->events().size();
        size_t tracksBefore = attribution->events.size();
        TovrenSdk::LogAds(k.type, k.state, "mainscene", {"log", 1});
        auto events = analytics->events();
        // Each row sends one log_ads event, plus the named event where there is one. The ASSERT
        // ends the test before the index below could run past the end.
        ASSERT_EQ(events.size(), eventsBefore + (k.analyticsEvent ? 2 : 1));
        const auto& logAds = events[eventsBefore];
        EXPECT_EQ(logAds.name, "log_ads");
        EXPECT_EQ(Param(logAds, "log"), "1");
        EXPECT_EQ(Param(logAds, "type"), ToString(k.type));
        EXPECT_EQ(Param(logAds, "state"), ToString(k.state));
        EXPECT_EQ(Param(logAds, "placement"), "mainscene");
        // This test stores no level, and the event then carries level 1.
        EXPECT_EQ(Param(logAds, "level"), "1");
        if (k.analyticsEvent) {
            EXPECT_EQ(events.back().name, k.analyticsEvent);
            EXPECT_EQ(Param(events.back(), "success"), "1");
            ASSERT_EQ(attribution->events.size(), tracksBefore + 1);
            EXPECT_EQ(attribution->events.back().eventToken, k.attributionToken);
        } else {
            EXPECT_EQ(attribution->events.size(), tracksBefore);
        }
    }
}

TEST_F(TovrenSdkTest, OneThrottleServesAllAdEvents) {
    StartSdk();
    world->RunFor(0.5);
    PastLaunch();
    TovrenSdk::LogAds(GameLoggerAdsType::REWARDED, GameLoggerAdsState::SHOW, "mainscene");
    // 2.5 s is short of the 3 s wait, so the completion is dropped whole: no log_ads, no analytics
    // event and no attribution event. The single attribution event left is the one for SHOW.
    world->RunFor(2.5);
    TovrenSdk::LogAds(GameLoggerAdsType::REWARDED, GameLoggerAdsState::COMPLETE, "mainscene");
    EXPECT_EQ(Events("log_ads").size(), 1u);
    EXPECT_TRUE(Events("ad_complete_rewarded").empty());
    EXPECT_EQ(attribution->events.size(), 1u);
}

TEST_F(TovrenSdkTest, PurchaseRevenueGoesToAttributionOnly) {
    StartSdk();
    TovrenSdk::LogIAP(4.99, "EUR");
    ASSERT_EQ(attribution->events.size(), 1u);
    EXPECT_EQ(attribution->events[0].eventToken, TovrenConfig::CONFIG.adjustEventTokenIAP);
    EXPECT_EQ(attribution->events[0].revenue, 4.99);
    EXPECT_EQ(attribution->events[0].currency, "EUR");
}

TEST_F(TovrenSdkTest, QueriesReachTheServerClientWithTheirRanges) {
    // The constructor registers the object as the game-server client, so it has to exist before
    // start-up and the queries.
    RecordingServerClient server;
    StartSdk();
    TovrenSdk::GetMyUserInfo({"name"}, nullptr);
    TovrenSdk::GetUserInfo("u7", {"name", "level"}, nullptr);
    TovrenSdk::GetTopRank(3, 10, {"name"}, nullptr);
    TovrenSdk::GetNearbyMyRank(3, 2, 4, {}, nullptr);
    TovrenSdk::GetMyRank(3, {}, nullptr);
    TovrenSdk::UpdateUserInfo({"coins", 12});
    // Each entry ends with the number of requested properties. GetTopRank(3, 10) turns into the
    // range 0 to 10, and GetMyRank is the nearby query with 0 rows above and 0 below.
    EXPECT_EQ(server.calls,
              (std::vector<std::string>{"user_info <me> 1", "user_info u7 2", "leader_board 3 0 10 1",
                                        "my_rank 3 2 4 0", "my_rank 3 0 0 0"}));
    ASSERT_EQ(server.properties.size(), 1u);
    EXPECT_EQ(server.properties[0], (KeyValues{"coins", 12}));
    EXPECT_EQ(server.appId, TovrenConfig::CONFIG.tovrenAppId);
    EXPECT_EQ(server.appVersion, 0);  // the test world's version is "1.0"
}

// Start-up that fails half-way leaves the SDK uninitialised: nothing is logged or sent, and
// queries answer at once with no record.
struct FailureCase {
    // Becomes part of the generated test name, so it must be unique and hold only characters that
    // fit an identifier.
    const char* name;
    // The app version that the test world reports to start-up.
    const char* version;
    bool withServerClient;
    bool dropRewardedToken;
    // Compared with what() character for character, so it repeats the message exactly as thrown.
    const char* error;
};

class TovrenSdkStartFailure : public SdkTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    TovrenSdkStartFailure() : SdkTest(Options()) {
        GameObject* sdk = GameObject::Create("TovrenSDK");
        sdk->AddComponent<FirebaseLogger>();
        sdk->AddComponent<TovrenLogger>();
    }
    // Static because it runs before the SdkTest base is built. GetParam is static too, so the row
    // can be read that early.
    static WorldOptions Options() {
        WorldOptions o;
        o.version = GetParam().version;
        return o;
    }
};

TEST_P(TovrenSdkStartFailure, LeavesEveryLoggingCallSilent) {
    const FailureCase& c = GetParam();
    // Declared outside the condition so that the client outlives start-up and can be checked
    // afterwards. It stays null in the row that has no client.
    std::unique_ptr<RecordingServerClient> server;
    if (c.withServerClient)
        server = std::make_unique<RecordingServerClient>();
    if (c.dropRewardedToken)
        ConfigureSdk("adjustEventShowRewarded=");
    try {
        StartSdk();
        // FAIL returns from the test, so the checks below never run against an SDK that did start.
        FAIL() << "start-up did not fail";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_FALSE(TovrenSdk::isInitialized);
    EXPECT_EQ(analytics->checkCount(), 0);  // later services never started
    EXPECT_EQ(TovrenAdsSdk::s_adsManager, nullptr);

    // This is longer than the 3 s throttle, so the silence below comes from the failed start and
    // not from throttling.
    world->RunFor(3.5);
    TovrenSdk::LogPlay(GameLoggerLevelPlayState::PLAY, {"a", 1});
    TovrenSdk::LogAds(GameLoggerAdsType::REWARDED, GameLoggerAdsState::SHOW, "mainscene", {"a", 1});
    TovrenSdk::LogIAP(1.0, "USD");
    TovrenSdk::UpdateUserInfo({"coins", 1});
    EXPECT_TRUE(analytics->events().empty());
    EXPECT_TRUE(attribution->events.empty());
    EXPECT_FALSE(world.log().Contains("TovrenLogger: "));
    if (server) {
        EXPECT_TRUE(server->properties.empty());
        EXPECT_TRUE(server->calls.empty());
    }

    int answered = 0;
    bool absent = false;
    TovrenSdk::GetTopRank(1, 10, {}, [&](auto record) {
        ++answered;
        absent = record == nullptr;
    });
    // The comparison adds 1 only for a null record, so a total of 2 also proves that this query
    // answered without one.
    TovrenSdk::GetMyUserInfo({}, [&](auto record) { answered += record == nullptr; });
    EXPECT_EQ(answered, 2);  // at once, before the call returned
    EXPECT_TRUE(absent);
}

// The first two rows fail on the version string with a client registered. The third has the
// well-formed version 1.3 and no client, so start-up gets as far as the emptied token.
INSTANTIATE_TEST_SUITE_P(
    Causes, TovrenSdkStartFailure,
    ::testing::Values(FailureCase{"BadVersionString", "2.7", true, false,
                                  "Version Code format invalid. You murst use format: 1.1, 1.2, 1.3, ..."},
                      FailureCase{"ThreePartVersion", "1.7.1", true, false,
                                  "Version Code format invalid. You murst use format: 1.1, 1.2, 1.3, ..."},
                      FailureCase{"MissingAttributionToken", "1.3", false, true,
                                  "You mush config Adjust in TovrenConfig class"}),
    [](const auto& param) { return std::string(param.param.name); });

// The fraction .9996 s is 999.6 ms and has to give 999, where rounding would give the next second.
// One millisecond more makes 1000.6 ms, which truncates to a full second.
TEST(AppUtils, MillisecondsTruncateTowardZero) {
    ScopedWallClock clock(1700000000.9996);
    EXPECT_EQ(AppUtils::CurrentTimeMiliseconds(), int64_t{1700000000999});
    EXPECT_EQ(AppUtils::CurrentTimeSeconds(), int64_t{1700000000});
    clock.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(AppUtils::CurrentTimeMiliseconds(), int64_t{1700000001000});
}

}  // namespace
