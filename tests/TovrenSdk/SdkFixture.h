#pragma once
// What every SDK test starts from: a headless world, fake outside services, a wall clock pinned
// near 1.7e9 s, and the SDK's process-wide state as in a fresh process (and again afterwards).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TovrenSdk/GameServerClient.h"
#include "TovrenSdk/Scene/SplashScene.h"
#include "TovrenSdk/SdkState.h"
#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/TovrenSdk.h"
#include "TovrenSdk/ads/AdsDebug.h"
#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "platform/services/FakeAnalyticsService.h"
#include "platform/services/FakeAttributionService.h"
#include "platform/services/FakeRemoteConfigService.h"
#include "platform/services/Services.h"
#include "platform/services/WallClock.h"
#include "tests/common/SdkSettings.h"
#include "tests/common/TestWorld.h"

// A game-server client that records what the SDK asks of it.
class RecordingServerClient : public Tovren::GameServerClient {
public:
    RecordingServerClient() { Register(this); }
    std::vector<std::string> calls;
    std::vector<Tovren::KeyValues> properties;
    Tovren::LeaderBoardCallback lastLeaderBoardReply;

    void UpdateProperty(const Tovren::KeyValues& kv) override { properties.push_back(kv); }
    void GetUserInfo(const std::optional<std::string>& userId, const std::vector<std::string>& p,
                     Tovren::UserInfoCallback) override {
        calls.push_back("user_info " + userId.value_or("<me>") + " " + std::to_string(p.size()));
    }
    void GetLeaderBoard(int id, int from, int to, const std::vector<std::string>& p,
                        Tovren::LeaderBoardCallback reply) override {
        calls.push_back("leader_board " + std::to_string(id) + " " + std::to_string(from) + " " +
                        std::to_string(to) + " " + std::to_string(p.size()));
        lastLeaderBoardReply = std::move(reply);
    }
    void GetMyRank(int id, int above, int below, const std::vector<std::string>& p,
                   Tovren::MyRankCallback) override {
        calls.push_back("my_rank " + std::to_string(id) + " " + std::to_string(above) + " " +
                        std::to_string(below) + " " + std::to_string(p.size()));
    }
};

class SdkTest : public ::testing::Test {
protected:
    static constexpr double kWallClock = 1700000000.25;

    SdkTest() : SdkTest(WorldOptions{}) {}
    explicit SdkTest(WorldOptions options, double wallClock = kWallClock)
        : world(std::move(options)), clock(wallClock) {
        Tovren::SdkState::Reset();
        Tovren::TovrenAdsSdk::SetAdapterFactory([] { return std::make_shared<Tovren::AdsDebug>(); });
    }
    ~SdkTest() override { Tovren::SdkState::Reset(); }

    // The SDK started as the splash starts it (services faked, ads on the logging-only adapter).
    void StartSdk() {
        Tovren::SplashScene::isInitialized = true;
        Tovren::TovrenSdk::RuntimeInit();
    }

    // Events the analytics service received under that name.
    std::vector<FakeAnalyticsService::Event> Events(const std::string& name) const {
        return analytics->EventsNamed(name);
    }

    TestWorld world;
    std::shared_ptr<FakeAnalyticsService> analytics = std::make_shared<FakeAnalyticsService>();
    std::shared_ptr<FakeAttributionService> attribution = std::make_shared<FakeAttributionService>();
    std::shared_ptr<FakeRemoteConfigService> remote = std::make_shared<FakeRemoteConfigService>();
    ScopedServices services{analytics, attribution, remote};
    ScopedWallClock clock;
};
