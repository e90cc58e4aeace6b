// The start-up every executable runs: what the "tovren-service" resource says is what the game
// server's handshake and the ads get.

#include "TovrenSdk/TovrenConfig.h"
#include "content/AppStart.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TovrenSdk/ServerLogger.h"
#include "TovrenSdk/ads/AdsMax.h"
#include "platform/FileUtil.h"
#include "platform/Resources.h"
#include "platform/ads/FakeMediationSdk.h"
#include "tests/TovrenSdk/SdkFixture.h"
#include "tests/TovrenSdk/protocol/ProtocolSupport.h"

namespace {

// The shipped resource with some values edited, in a packaged-resources folder of its own.
class EditedResource : public ::testing::Test {
protected:
    EditedResource() {
        Tovren::SdkState::Reset();
        assets_ = FileUtil::MakeTempDir("appstart-assets");
        FileUtil::MakeDirs(FileUtil::Join(assets_, "Resources"));
    }
    ~EditedResource() override {
        Tovren::SdkState::Reset();
        FileUtil::RemoveAll(assets_);
    }

    // Writes the shipped text with every `from` replaced by its `to`, behind `prefix`.
    WorldOptions Write(std::initializer_list<std::pair<std::string, std::string>> edits,
                       const std::string& prefix = "") {
        std::string text, key;
        {
            TestWorld shipped;
            text = Resources::LoadText("tovren-service").value_or("");
            key = Resources::LoadText("tovren-pref-key").value_or("");
        }
        // The client keeps its token in an encrypted record.
        FileUtil::WriteAtomic(FileUtil::Join(assets_, "Resources/tovren-pref-key.txt"), key);
        for (auto& [from, to] : edits) {
            auto at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                text.replace(at, from.size(), to);
        }
        FileUtil::WriteAtomic(FileUtil::Join(assets_, "Resources/tovren-service.txt"), prefix + text);
        WorldOptions options;
        options.assetsDir = assets_;
        return options;
    }

    // The app id the game-server client's handshake carries.
    static nlohmann::json HandshakeAppId() {
        GameObject* o = GameObject::Create("TovrenSDK");
        auto* logger = o->AddComponent<Tovren::ServerLogger>();
        logger->autoConnect = false;
        std::vector<prototest::Emitted> sent;
        prototest::Record(*logger, sent);
        Tovren::ServerLogger::Init();
        World::current()->Step();
        logger->OnServerConnect(nlohmann::json::array());
        for (const auto& e : sent)
            if (e.event == "init_session")
                return nlohmann::json::parse(e.data).value("appId", nlohmann::json());
        return nullptr;
    }

private:
    std::string assets_;
};

TEST_F(EditedResource, AnEditedAppIdReachesTheHandshakeAndEditedAdSettingsTheAds) {
    TestWorld w(Write({{"tovrenAppId=3", "tovrenAppId=77"},
                       {"freeAds=false", "freeAds=true"},
                       {"maxSdkKey=Tq7r", "maxSdkKey=Edited-Tq7r"}}));
    AppStart::Run();

    EXPECT_EQ(HandshakeAppId(), 77);

    auto mediation = std::make_shared<FakeMediationSdk>();
    Tovren::AdsMax adapter(mediation);
    EXPECT_EQ(mediation->sdkKey().rfind("Edited-Tq7r", 0), 0u) << mediation->sdkKey();
    // Free of ads: a rewarded request is granted at once, with nothing shown.
    std::optional<bool> granted;
    Tovren::TovrenAdsSdk::ShowRewarded([&](bool ok) { granted = ok; }, "test", {});
    EXPECT_EQ(granted, true);
}

TEST_F(EditedResource, AByteOrderMarkDoesNotHideTheFirstLine) {
    TestWorld w(Write({{"tovrenAppId=3", "tovrenAppId=77"}}, "\xEF\xBB\xBF"));
    AppStart::Run();
    EXPECT_EQ(Tovren::TovrenConfig::CONFIG.tovrenAppId, 77);
    EXPECT_EQ(HandshakeAppId(), 77);
}

}  // namespace
