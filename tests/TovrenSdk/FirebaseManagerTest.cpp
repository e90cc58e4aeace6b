/*
 * Runs the Firebase start-up chain against fake analytics and remote config services: dependency
 * check, fetch, then loading the values into the global RemoteConfig::CONFIG. The load waits for
 * the frame loop, so tests that go through Init or FetchDataAsync call world->Step() before they
 * expect new values, while LoadRemoteConfig called directly takes effect at once. The later tests
 * cover the typed getters and how a value that cannot be read falls back to its default.
 */
#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "TovrenSdk/FirebaseManager.h"
#include "TovrenSdk/RemoteConfig.h"

#include <thread>

#include <gtest/gtest.h>

#include "tests/TovrenSdk/SdkFixture.h"

using namespace Tovren;

namespace {

class FirebaseManagerTest : public SdkTest {};

// The fake finishes the fetch inside Init, yet the record must stay at its defaults until the next
// step. The unknown "otherKey" must change nothing.
TEST_F(FirebaseManagerTest, RemoteValuesOverlayTheDefaultsOnTheMainThread) {
    remote->remote = {
        {"timeBetweenShowInterstitial", "45"}, {"timeStartToShowBanner", "0"}, {"otherKey", "x"}};
    FirebaseManager::Init();
    EXPECT_TRUE(FirebaseManager::firebaseInitialized);
    EXPECT_EQ(analytics->EventsNamed("login").size(), 1u);
    ASSERT_TRUE(remote->settings.has_value());
    EXPECT_EQ(remote->settings->fetchTimeoutInMilliseconds, 10000u);
    EXPECT_EQ(remote->settings->minimumFetchIntervalInMilliseconds, 1000u);
    EXPECT_EQ(remote->defaults, (std::map<std::string, std::string>{}));
    EXPECT_EQ(RemoteConfig::CONFIG, RemoteConfig{});  // not before the frame loop runs the last step

    world->Step();
    RemoteConfig expected;
    expected.timeBetweenShowInterstitial = 45;
    expected.timeStartToShowBanner = 0;
    EXPECT_EQ(RemoteConfig::CONFIG, expected);
    // A field with no remote value keeps its default of 60.
    EXPECT_EQ(RemoteConfig::CONFIG.timeStartToShowInterstitial, 60.0f);
    EXPECT_EQ(RemoteConfig::CONFIG.timeStartToShowAppOpen, 60.0f);

    std::vector<std::string> lines;
    for (const auto& e : world.log().Entries()) lines.push_back(e.message);
    // The whole log, in order. The last line also pins the order of the fields in the JSON and
    // that whole floats are written with ".0".
    std::vector<std::string> want = {
        "InitFirebase",
        "InitFirebase Success: Available",
        "InitRemoteConfig",
        "Firebase Fetching Data...",
        "LoadRemoteConfig",
        "LoadRemoteConfig Complete: "
        "{\"appVersion\":0,\"enableCheatInter\":false,\"timeStartToShowInterstitial\":60."
        "0,\"timeBetweenShowInterstitial\":45.0,\"timeStartToShowBanner\":0.0,"
        "\"timeStartToShowAppOpen\":60.0}"};
    EXPECT_EQ(lines, want);
}

// Init fetches once with no token and the explicit call fetches again, hence two entries: the
// token is read at each fetch, not kept from the first.
TEST_F(FirebaseManagerTest, TheFetchCarriesTheSessionTokenOfTheLastHandshake) {
    FirebaseManager::Init();
    Core::Pref::RemotePref::Instance().AccessToken = "token-of-the-last-handshake";
    FirebaseManager::FetchDataAsync();
    EXPECT_EQ(remote->fetchTokens, (std::vector<std::string>{"", "token-of-the-last-handshake"}));
}

TEST_F(FirebaseManagerTest, AFetchCompletedOnAWorkerThreadLoadsOnTheNextFrame) {
    remote->holdFetch = true;
    // Neither the case of the key nor that of the value matters: "ENABLECHEATINTER" reaches
    // enableCheatInter and "TRUE" reads as true.
    remote->remote = {{"timeStartToShowAppOpen", "12.5"}, {"ENABLECHEATINTER", "TRUE"}};
    FirebaseManager::Init();
    std::thread worker([this] { remote->CompleteFetch(); });
    // Once joined, the completion has surely run, so a record still at its defaults shows that the
    // worker thread did not write it.
    worker.join();
    EXPECT_EQ(RemoteConfig::CONFIG, RemoteConfig{});
    world->Step();
    EXPECT_EQ(RemoteConfig::CONFIG.timeStartToShowAppOpen, 12.5f);
    EXPECT_TRUE(RemoteConfig::CONFIG.enableCheatInter);
}

// A failed fetch does not end the chain: the load still runs on whatever values are active.
TEST_F(FirebaseManagerTest, AFailedFetchStillLoadsWhatWasActivatedBefore) {
    remote->fetchFails = true;
    remote->active = {{"timeStartToShowAppOpen", "10"}};  // kept from an earlier run
    FirebaseManager::Init();
    world->Step();
    EXPECT_EQ(RemoteConfig::CONFIG.timeStartToShowAppOpen, 10.0f);

    remote->active.clear();
    // Each load starts from a fresh record rather than the current one, so this 5 must be gone
    // afterwards.
    RemoteConfig::CONFIG.timeBetweenShowInterstitial = 5;  // a record from before
    FirebaseManager::FetchDataAsync();
    world->Step();
    EXPECT_EQ(RemoteConfig::CONFIG, RemoteConfig{});  // no active values: a default record
}

// The check itself completes, so its "Success" line is logged with the bad status; what must not
// follow is a fetch, a changed record or a logged event.
TEST_F(FirebaseManagerTest, UnavailableDependenciesStopTheChainAndSilenceLog) {
    analytics->status = DependencyStatus::UnavailableMissing;
    remote->remote = {{"timeBetweenShowInterstitial", "45"}};
    FirebaseManager::Init();
    world->Step();
    EXPECT_FALSE(FirebaseManager::firebaseInitialized);
    EXPECT_TRUE(world.log().Contains("InitFirebase Success: UnavailableMissing"));
    EXPECT_TRUE(world.log().Contains("Could not resolve all Firebase dependencies: UnavailableMissing"));
    EXPECT_EQ(remote->fetchCount, 0);
    EXPECT_EQ(RemoteConfig::CONFIG, RemoteConfig{});
    FirebaseManager::Log("ad_show_rewarded");
    EXPECT_TRUE(analytics->events().empty());
}

// An exception from the check must end up in the log and not reach the caller of Init.
TEST_F(FirebaseManagerTest, ACheckThatCannotStartIsLogged) {
    analytics->throwOnCheck = true;
    EXPECT_NO_THROW(FirebaseManager::Init());
    EXPECT_TRUE(world.log().Contains(LogType::Error, "analytics check could not start"));
    EXPECT_FALSE(FirebaseManager::firebaseInitialized);
}

// Absent keys differ from an empty set of active values: the empty set loads a default record,
// absent keys leave the current one as it is.
TEST_F(FirebaseManagerTest, NoServiceOrNoKeysLeavesTheRecordAlone) {
    RemoteConfig before;
    before.appVersion = 3;
    RemoteConfig::CONFIG = before;
    remote->keysAbsent = true;
    FirebaseManager::LoadRemoteConfig();
    EXPECT_EQ(RemoteConfig::CONFIG, before);
    {
        // For this block there is no remote config service at all; the getter then answers with
        // the caller's default.
        ScopedServices none(nullptr, nullptr, nullptr, /*removeRemoteConfig=*/true);
        FirebaseManager::LoadRemoteConfig();
        EXPECT_EQ(RemoteConfig::CONFIG, before);
        EXPECT_EQ(FirebaseManager::GetIntValueConfig("appVersion", 4), 4);
    }
}

TEST_F(FirebaseManagerTest, TypedGettersFallBackToTheDefault) {
    remote->active = {{"n", "42"},      {"big", "4294967297"}, {"word", "abc"},
                      {"flag", "TRUE"}, {"f", "1.5"},          {"empty", ""}};
    EXPECT_EQ(FirebaseManager::GetIntValueConfig("n", -1), 42);
    // 4294967297 is 2^32 + 1, so 1 is left.
    EXPECT_EQ(FirebaseManager::GetIntValueConfig("big", -1), 1);  // the low 32 bits
    EXPECT_EQ(FirebaseManager::GetIntValueConfig("word", -1), -1);
    EXPECT_EQ(FirebaseManager::GetIntValueConfig("missing", -1), -1);
    EXPECT_TRUE(FirebaseManager::GetBoolValueConfig("flag", false));
    // "abc" is no boolean; the default is true here so that a fallback can be told from a plain
    // false.
    EXPECT_TRUE(FirebaseManager::GetBoolValueConfig("word", true));
    EXPECT_EQ(FirebaseManager::GetFloatValueConfig("f", 0), 1.5f);
    EXPECT_EQ(FirebaseManager::GetFloatValueConfig("word", 2), 2.0f);
    // The largest float is about 3.4e38, so the value is refused rather than turned into infinity.
    remote->active["huge"] = "1e300";  // a double, but no float
    EXPECT_EQ(FirebaseManager::GetFloatValueConfig("huge", 2), 2.0f);
    EXPECT_EQ(FirebaseManager::GetStringValueConfig("word", "d"), "abc");
    // An empty value counts as none.
    EXPECT_EQ(FirebaseManager::GetStringValueConfig("empty", "d"), "d");

    // Without the service, defaultConfig is asked before the caller's default, and its number 9
    // comes back as text.
    FirebaseManager::defaultConfig["word"] = 9;
    ScopedServices none(nullptr, nullptr, nullptr, /*removeRemoteConfig=*/true);
    EXPECT_EQ(FirebaseManager::GetStringValueConfig("word", "d"), "9");
    EXPECT_EQ(FirebaseManager::GetStringValueConfig("other", "d"), "d");
    // A type with no text form gives the caller's default and an error naming the key.
    FirebaseManager::defaultConfig["odd"] = std::vector<int>{};
    EXPECT_EQ(FirebaseManager::GetStringValueConfig("odd", "d"), "d");
    EXPECT_TRUE(world.log().Contains(LogType::Error, "defaultConfig[\"odd\"]"));
}

// Fields are judged one by one. 1e39 is too large for a float and "abc" is no number, so both
// fields keep their defaults; 2147483648 would overflow an int, but the field is a float and 2^31
// fits it exactly.
TEST_F(FirebaseManagerTest, AValueThatDoesNotFitItsFieldKeepsItsDefaultAndTheOthersApply) {
    remote->active = {{"appVersion", "7"},
                      {"timeStartToShowBanner", "1e39"},
                      {"timeBetweenShowInterstitial", "abc"},
                      {"timeStartToShowAppOpen", "2147483648"},
                      {"enableCheatInter", "true"}};
    FirebaseManager::LoadRemoteConfig();
    RemoteConfig expected;
    expected.appVersion = 7;
    expected.enableCheatInter = true;
    expected.timeStartToShowAppOpen = 2147483648.0f;
    EXPECT_EQ(RemoteConfig::CONFIG, expected);
    EXPECT_TRUE(world.log().Contains(LogType::Error, "LoadRemoteConfig: timeStartToShowBanner: \"1e39\""));
    EXPECT_TRUE(
        world.log().Contains(LogType::Error, "LoadRemoteConfig: timeBetweenShowInterstitial: \"abc\""));
    // Refused values do not stop the load from completing.
    EXPECT_TRUE(world.log().Contains("LoadRemoteConfig Complete: "));
}

}  // namespace
