/*
 * Drives the logger fan-out from one game object that holds an analytics sink, an attribution sink
 * and a recording sink next to a TovrenLogger. Each test logs through the TovrenLogger, then
 * compares what the two fake services and the recorder received. The recorder is added after the
 * other two sinks, so an entry in it shows that a call got past them. The fakes belong to the
 * SdkTest base and are therefore ready before the LoggerTest constructor uses them.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "TovrenSdk/AdjustLogger.h"
#include "TovrenSdk/FirebaseLogger.h"
#include "TovrenSdk/TovrenLogger.h"
#include "tests/TovrenSdk/SdkFixture.h"

using namespace Tovren;

namespace {

// A sink that records what reaches it and what the analytics service had seen by then.
class RecordingSink : public Behaviour<RecordingSink>, public ILogger {
public:
    // May stay null, as in the recorders the last two tests add; Log then notes 0 instead of
    // reading the service.
    std::shared_ptr<FakeAnalyticsService> analytics;
    std::vector<std::string> received;
    // Filled by Log only, so its indexes line up with `received` just as long as a test logs no
    // revenue or purchase.
    std::vector<size_t> analyticsSeen;
    // Makes Log throw before it records anything; the revenue and purchase methods ignore it.
    bool fail = false;

    void Log(const std::string& eventName, const KeyValues&) override {
        if (fail)
            throw std::runtime_error("sink failed");
        received.push_back(eventName);
        analyticsSeen.push_back(analytics ? analytics->events().size() : 0);
    }
    void LogAdRevenue(const std::string& source, double, const std::string&, const KeyValues&) override {
        received.push_back("revenue:" + source);
    }
    void LogIAP(const std::string& productId, double, const std::string&, const std::string&,
                const KeyValues&) override {
        received.push_back("iap:" + productId);
    }
};

class LoggerTest : public SdkTest {
protected:
    LoggerTest() {
        GameObject* o = GameObject::Create("TovrenSDK");
        o->AddComponent<FirebaseLogger>();
        adjust = o->AddComponent<AdjustLogger>();
        // "log_ads" is the only name with a token, so "log_play" and the purchase event must not
        // reach attribution until a test maps them.
        adjust->eventToTokens = {{"log_ads", "ads001"}};
        last = o->AddComponent<RecordingSink>();
        last->analytics = analytics;
        logger = o->AddComponent<TovrenLogger>();
    }
    AdjustLogger* adjust;
    RecordingSink* last;
    TovrenLogger* logger;
};

TEST_F(LoggerTest, FanOutReachesTheSinksOnItsObjectInOrderAndSurvivesSceneLoads) {
    EXPECT_EQ(TovrenLogger::Instance, logger);
    EXPECT_EQ(logger->loggers.size(), 3u);
    TovrenLogger::Instance->Log("log_play", {"level", 5, "state", "WIN"});
    EXPECT_TRUE(
        world.log().Contains("TovrenLogger: eventName=log_play, params=[\"level\",5,\"state\",\"WIN\"]"));
    ASSERT_EQ(last->received, std::vector<std::string>{"log_play"});
    EXPECT_EQ(last->analyticsSeen[0], 1u);  // the analytics sink ran first

    // Loading another scene tests that the logger and its sinks outlive the one they were created
    // in. The second Log must raise the recorder's count from 1 to 2.
    world->AddScene("LoggerTest.Next", [] {});
    world->LoadSceneNow("LoggerTest.Next");
    ASSERT_EQ(TovrenLogger::Instance, logger);
    TovrenLogger::Instance->Log("log_ads", {});
    EXPECT_EQ(last->received.size(), 2u);
}

TEST_F(LoggerTest, AnalyticsParametersKeepTheValuesType) {
    // 1 << 40 does not fit in 32 bits, so a narrowed value would show. The expected list keeps
    // integers as int64_t and both floating types as double, but turns the bool into "true" and
    // the numeric key 3 into "3". 1.5 and 0.25 are exact in binary, so plain equality holds.
    logger->Log("typed",
                {"i", 7, "l", int64_t{1} << 40, "f", 1.5f, "d", 0.25, "b", true, "s", "text", 3, "k"});
    auto events = analytics->EventsNamed("typed");
    ASSERT_EQ(events.size(), 1u);
    std::vector<AnalyticsParameter> expected = {
        {"i", int64_t{7}}, {"l", int64_t{1} << 40}, {"f", 1.5}, {"d", 0.25}, {"b", "true"},
        {"s", "text"},     {"3", std::string("k")}};
    EXPECT_EQ(events[0].parameters, expected);
}

TEST_F(LoggerTest, OddOrEmptyListsSendTheBareEvent) {
    // Three items leave "state" without a value. The whole list is dropped, the complete "level"
    // pair included, but the event itself is still sent.
    logger->Log("odd", {"level", 5, "state"});
    logger->Log("empty", {});
    ASSERT_EQ(analytics->EventsNamed("odd").size(), 1u);
    EXPECT_TRUE(analytics->EventsNamed("odd")[0].parameters.empty());
    EXPECT_TRUE(analytics->EventsNamed("empty")[0].parameters.empty());
    EXPECT_TRUE(attribution->events.empty());
}

TEST_F(LoggerTest, AttributionSinkSendsOnlyMappedEventsWithTextParameters) {
    logger->Log("log_play", {"level", 5});
    EXPECT_TRUE(attribution->events.empty());
    logger->Log("log_ads", {"level", 5, "rate", 0.5f, "odd"});  // odd: no callback parameters
    logger->Log("log_ads", {"level", 5, "rate", 0.5f});
    // Two, not three: "log_play" has no token and adds nothing, while the odd list still sends its
    // event.
    ASSERT_EQ(attribution->events.size(), 2u);
    EXPECT_EQ(attribution->events[0].eventToken, "ads001");
    EXPECT_TRUE(attribution->events[0].callbackParameters.empty());
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(attribution->events[1].callbackParameters, (Pairs{{"level", "5"}, {"rate", "0.5"}}));
}

TEST_F(LoggerTest, RevenueAndPurchasesFanOutWithoutADebugLine) {
    logger->LogAdRevenue("network", 0.02, "USD", {"unit", "u1"});
    logger->LogIAP("gems_100", 1.99, "EUR", "receipt", {"store", "play"});  // no token: attribution skips it
    EXPECT_EQ(last->received, (std::vector<std::string>{"revenue:network", "iap:gems_100"}));
    ASSERT_EQ(attribution->adRevenues.size(), 1u);
    EXPECT_EQ(attribution->adRevenues[0].source, "network");
    EXPECT_EQ(attribution->adRevenues[0].revenue, 0.02);
    EXPECT_EQ(attribution->adRevenues[0].callbackParameters.size(), 1u);
    // Ad revenue lands in `adRevenues`, not here, so an empty list also shows that the purchase
    // without a token was skipped.
    EXPECT_TRUE(attribution->events.empty());
    EXPECT_TRUE(analytics->events().empty());
    EXPECT_FALSE(world.log().Contains("TovrenLogger: "));

    // The token is added after the sinks have already been used, so the sink has to consult the
    // map on each call. The first purchase left no event, which makes the second one index 0.
    adjust->eventToTokens[AdjustLogger::IN_APP_PURCHASE] = "iap001";
    logger->LogIAP("gems_100", 1.99, "EUR", "receipt", {"store", "play"});
    ASSERT_EQ(attribution->events.size(), 1u);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(attribution->events[0].callbackParameters,
              (Pairs{{"product_id", "gems_100"}, {"store", "play"}}));
    EXPECT_EQ(attribution->events[0].revenue, 1.99);
    EXPECT_EQ(attribution->events[0].currency, "EUR");
}

TEST_F(LoggerTest, AFailingSinkStopsTheFanOutAndReachesTheCaller) {
    GameObject* other = GameObject::Create("Late");
    auto* after = other->AddComponent<RecordingSink>();
    // Joins the list behind the object's own sinks, so it comes after the one that will throw.
    logger->AddLogger(after);
    last->fail = true;
    EXPECT_THROW(logger->Log("log_play", {}), std::runtime_error);
    EXPECT_TRUE(after->received.empty());
}

TEST_F(LoggerTest, ADestroyedSinkFromElsewhereIsSkipped) {
    GameObject* other = GameObject::Create("Elsewhere");
    logger->AddLogger(other->AddComponent<RecordingSink>());
    Destroy(other);
    // The step lets the destruction take effect before the next Log. The destroyed recorder must
    // not be read after this, so the check uses the surviving one.
    world->Step();
    logger->Log("log_play", {});
    EXPECT_EQ(last->received.size(), 1u);
}

}  // namespace
