/*
 * Checks how "name=value" text becomes a TovrenConfig. A table of texts goes through Load, and
 * each result is compared with a default record that the case has adjusted. Further tests call
 * RuntimeInit, which takes the text from a packaged resource and fills the process-wide CONFIG,
 * and load the shipped resource itself. A refused line ends the load but the lines before it stay
 * in force, so the error cases check the record as well as the message.
 */
#include "TovrenSdk/SdkState.h"
#include "TovrenSdk/TovrenConfig.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/FileUtil.h"
#include "platform/Resources.h"
#include "tests/TovrenSdk/SdkFixture.h"

using Tovren::SdkState;
using Tovren::TovrenConfig;

namespace {

// A case with a null `expect` requires the plain defaults, even if it also expects an error.
struct LoadCase {
    const char* name;
    const char* text;
    std::function<void(TovrenConfig&)> expect;  // applied to a default record
    const char* errorMentions;                  // nullptr: no error
};

class TovrenConfigLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(TovrenConfigLoad, BuildsTheExpectedRecord) {
    const LoadCase& c = GetParam();
    auto loaded = TovrenConfig::Load(c.text);
    TovrenConfig expected;
    // Calling an empty std::function would throw, so a case without changes skips it.
    if (c.expect)
        c.expect(expected);
    // Comparing JSON text makes a mismatch print both records.
    EXPECT_EQ(loaded.config.ToJson(), expected.ToJson());
    if (c.errorMentions) {
        ASSERT_TRUE(loaded.error.has_value());
        EXPECT_NE(loaded.error->find(c.errorMentions), std::string::npos) << *loaded.error;
    } else {
        // The streamed message is evaluated only when the check fails, so the optional is
        // dereferenced only when it holds an error.
        EXPECT_FALSE(loaded.error.has_value()) << *loaded.error;
    }
}

// Some bad lines are skipped and others stop the load. `maxSdkKey=abc=def` is passed over and the
// next line still applies, while `freeAds=yes` ends the load with tovrenAppId 9 kept and
// maxRewarded never read. Repeating a key in the same case is an error, but a variant in another
// case overrides it, giving 2. 3000000000 is refused because it exceeds the 32-bit maximum of
// 2147483647. The first field becomes part of the test name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, TovrenConfigLoad,
    ::testing::Values(
        LoadCase{"CrLfAndBlanks", "tovrenAppId = 42\r\nfreeAds=true\r\n",
                 [](TovrenConfig& e) {
                     // The spaces around "=" and the "\r" before the line feed are dropped, so the
                     // number is read from "42" alone.
                     e.tovrenAppId = 42;
                     e.freeAds = true;
                 },
                 nullptr},
        LoadCase{"EmptyValue", "maxBannerTop=\nmaxRewarded=\t\r", [](TovrenConfig& e) { e.maxRewarded = ""; },
                 nullptr},
        LoadCase{"SecondEqualsSkipsLine", "maxSdkKey=abc=def\nmaxAppOpen=x",
                 [](TovrenConfig& e) { e.maxAppOpen = "x"; }, nullptr},
        LoadCase{"KeyIgnoresCase", "TOVRENAPPID=7\nFreeAds=TRUE",
                 [](TovrenConfig& e) {
                     e.tovrenAppId = 7;
                     // The value ignores case as well as the key: "TRUE" is accepted.
                     e.freeAds = true;
                 },
                 nullptr},
        LoadCase{"ExactMatchThenLaterCaseVariantWins", "tovrenAppId=1\nTOVRENAPPID=2",
                 [](TovrenConfig& e) { e.tovrenAppId = 2; }, nullptr},
        LoadCase{"UnknownKeyAndJunkIgnored", "otherKey=1\nno separator here\n\n=\n", nullptr, nullptr},
        LoadCase{"OnlyLineFeeds", "\n\n\n", nullptr, nullptr}, LoadCase{"EmptyText", "", nullptr, nullptr},
        LoadCase{"SignedNumber", "tovrenAppId=-12", [](TovrenConfig& e) { e.tovrenAppId = -12; }, nullptr},
        LoadCase{"DuplicateKeyStops", "freeAds=true\nfreeAds=false\ntovrenAppId=5",
                 [](TovrenConfig& e) { e.freeAds = true; }, "line 2: the key \"freeAds\" is set twice"},
        LoadCase{"BadNumberStopsAtOnce", "tovrenAppId=abc\nfreeAds=true", nullptr,
                 "line 1: tovrenAppId: \"abc\""},
        LoadCase{"EmptyNumber", "maxRewarded=r\ntovrenAppId=", [](TovrenConfig& e) { e.maxRewarded = "r"; },
                 "line 2: tovrenAppId"},
        LoadCase{"NumberOutOfRange", "tovrenAppId=3000000000", nullptr, "tovrenAppId: \"3000000000\""},
        LoadCase{"BadBoolKeepsEarlierLines", "tovrenAppId=9\nfreeAds=yes\nmaxRewarded=r",
                 [](TovrenConfig& e) { e.tovrenAppId = 9; }, "line 2: freeAds: \"yes\""},
        LoadCase{"BadValueThroughCaseMatch", "FREEADS=1", nullptr, "freeAds: \"1\""}),
    [](const auto& param) { return std::string(param.param.name); });

class TovrenConfigRuntimeInit : public ::testing::Test {
protected:
    // CONFIG is shared by the whole process, so it is reset before the test as well as after it.
    void SetUp() override { SdkState::Reset(); }
    void TearDown() override {
        SdkState::Reset();
        // The world is local to the test body and already gone when its assets directory is
        // removed.
        FileUtil::RemoveAll(assets);
    }
    // A world whose packaged resources hold `text` as "tovren-service" (none when null).
    std::unique_ptr<TestWorld> WorldWithResource(const char* text) {
        assets = FileUtil::MakeTempDir("tovren-assets");
        FileUtil::MakeDirs(FileUtil::Join(assets, "Resources"));
        // The Resources directory exists either way, so a null text tests a missing file and not a
        // missing directory.
        if (text)
            FileUtil::WriteAtomic(FileUtil::Join(assets, "Resources/tovren-service.txt"), text);
        WorldOptions options;
        options.assetsDir = assets;
        return std::make_unique<TestWorld>(options);
    }
    std::string assets;
};

TEST_F(TovrenConfigRuntimeInit, ReadsTheResourceAndLogsTheLineThatStopsIt) {
    auto w = WorldWithResource("tovrenAppId=9\nfreeAds=maybe\nmaxRewarded=later\n");
    TovrenConfig::RuntimeInit();
    EXPECT_EQ(TovrenConfig::CONFIG.tovrenAppId, 9);
    EXPECT_FALSE(TovrenConfig::CONFIG.freeAds);
    // The third line follows the refused one, so "later" must not appear and the default stays.
    EXPECT_EQ(TovrenConfig::CONFIG.maxRewarded, TovrenConfig{}.maxRewarded);
    EXPECT_TRUE(w->log().Contains(LogType::Error, "tovren-service line 2: freeAds: \"maybe\""));
}

TEST_F(TovrenConfigRuntimeInit, MissingResourceKeepsDefaultsSilently) {
    auto w = WorldWithResource(nullptr);
    TovrenConfig::RuntimeInit();
    EXPECT_EQ(TovrenConfig::CONFIG, TovrenConfig{});
    EXPECT_FALSE(w->log().Contains("TovrenConfig"));
}

TEST(TovrenConfigShipped, TheShippedResourceLoadsCleanlyWithTheAttributionTokens) {
    TestWorld w;
    auto text = Resources::LoadText("tovren-service");
    ASSERT_TRUE(text.has_value());
    auto loaded = TovrenConfig::Load(*text);
    EXPECT_FALSE(loaded.error.has_value()) << *loaded.error;
    EXPECT_GE(loaded.config.tovrenAppId, 0);
    // Start-up refuses to run when a token such as this one is empty, so a shipped file that lost
    // one would keep the application on the splash.
    EXPECT_FALSE(loaded.config.adjustAppToken.empty());
    EXPECT_FALSE(loaded.config.adjustEventShowInterstitial.empty());
    EXPECT_FALSE(loaded.config.adjustEventShowRewarded.empty());
    EXPECT_FALSE(loaded.config.adjustEventCompleteRewarded.empty());
}

}  // namespace

namespace {

TEST(TovrenConfigErrors, AValueQuotedInAnErrorIsCutToAReadableLength) {
    // 1 << 20 is 1048576 digits, far out of range for the number, so the error has to quote a very
    // long value.
    const std::string huge(1 << 20, '9');
    auto loaded = TovrenConfig::Load("maxRewarded=r\ntovrenAppId=" + huge + "\n");
    ASSERT_TRUE(loaded.error.has_value());
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix without searching the whole message.
    EXPECT_EQ(loaded.error->rfind("tovren-service line 2: tovrenAppId: \"9999", 0), 0u)
        << loaded.error->substr(0, 200);
    EXPECT_LT(loaded.error->size(), 200u);
    EXPECT_EQ(loaded.config.maxRewarded, "r");
}

}  // namespace
