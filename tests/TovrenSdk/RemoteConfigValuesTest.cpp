// The table of remote values the game server's check is held to (the server's tests read the
// same file): the game reads exactly the values marked, taken the way a fetched answer is.

#include <stdexcept>

#include <gtest/gtest.h>

#include "TovrenSdk/RemoteConfig.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/services/DesktopRemoteConfigService.h"

using Tovren::RemoteConfig;

TEST(RemoteConfigValues, TheGameReadsExactlyTheValuesTheTableMarks) {
    auto text = FileUtil::ReadText(FileUtil::Join(TH_TEST_DATA_DIR, "remote-config-values.json"));
    ASSERT_TRUE(text);
    const auto cases = JsonInput::Parse(*text).at("cases");
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        nlohmann::json answer = {{c.at("key").get<std::string>(), c.at("value")}};
        std::string error;
        auto values = DesktopRemoteConfigService::ValuesFromJson(answer.dump(), error);
        ASSERT_EQ(error, "") << c.dump();
        std::vector<std::string> refused;
        RemoteConfig::FromValues(values, &refused);
        EXPECT_EQ(refused.empty(), c.at("reads").get<bool>()) << c.dump();
    }
}
