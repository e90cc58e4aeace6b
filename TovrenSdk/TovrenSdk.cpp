/*
 * Gates the SDK's public calls behind one start-up step and routes them to the analytics, ad and
 * game-server services. RuntimeInit settles the install time, starts the services and raises
 * isInitialized last; until then log calls are dropped and queries are answered with null. Play
 * and ad events pass a throttle, each family with its own clock, and leave through the fan-out
 * logger. Queries share one helper that finds the game-server client and hands it the callback.
 * All state is static, so ResetState is what returns it to its starting values.
 */
#include "TovrenSdk/TovrenSdk.h"

#include <limits>

#include "TovrenSdk/AppUtils.h"
#include "TovrenSdk/FirebaseManager.h"
#include "TovrenSdk/Scene/SplashScene.h"
#include "TovrenSdk/TovrenLogger.h"
#include "TovrenSdk/ads/AdjustManager.h"
#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "platform/Debug.h"
#include "platform/LevelIndex.h"
#include "platform/PlayerPrefs.h"
#include "platform/World.h"

namespace Tovren {

float TovrenSdk::timeInstall = 0;
bool TovrenSdk::isInitialized = false;
// Minus infinity lets the first event through whatever the clock reads: at time 0 the difference
// is 0 - (-inf) = +inf, which is not below the throttle interval.
float TovrenSdk::lastTimeLogAds = -std::numeric_limits<float>::infinity();
float TovrenSdk::lastTimeLogPlay = -std::numeric_limits<float>::infinity();
long long TovrenSdk::levelSetVersion = 0;

namespace {

int NextLevelNumber() {
    return LevelIndex::Number(LevelIndex::Stored());
}

void Send(const char* eventName, const KeyValues& parameters) {
    if (!TovrenLogger::Instance) {
        Debug::LogWarning(std::string("TovrenSdk: no TovrenLogger, \"") + eventName + "\" not sent");
        return;
    }
    TovrenLogger::Instance->Log(eventName, parameters);
}

// Whether an event of the family whose last accepted event was at `lastTime` passes the
// throttle; when it does, the family's clock starts again from now.
bool Accepted(float& lastTime) {
    // Unscaled time keeps the throttle running while the game's time scale is 0.
    const float now = Time::unscaledTime();
    if (now - lastTime < TovrenSdk::LogThrottleSeconds)
        return false;
    lastTime = now;
    return true;
}

}  // namespace

void TovrenSdk::RuntimeInit() {
    float stored = PlayerPrefs::GetFloat(PrefTimeInstall, 0.0f);
    // Zero doubles as "not stored yet", since it is also the default passed to GetFloat.
    if (stored == 0.0f) {
        stored = static_cast<float>(AppUtils::CurrentTimeMiliseconds() / 1000);
        PlayerPrefs::SetFloat(PrefTimeInstall, stored);
        PlayerPrefs::Save();  // the first run fixes it; a crash before the next flush must not move it
    }
    timeInstall = stored;

    // Returning here leaves timeInstall set but isInitialized false, so the calls below stay inert
    // until a later run gets past this check.
    if (!SplashScene::isInitialized)
        return;

    // An error from the first two steps leaves the rest unstarted and the SDK uninitialised.
    GameServerClient::Init();
    AdjustManager::Init();
    FirebaseManager::Init();
    TovrenAdsSdk::InitAds();
    isInitialized = true;
}

bool TovrenSdk::LogPlay(GameLoggerLevelPlayState state, const KeyValues& keyValues) {
    // The order matters: a call made before initialisation stops at the first test and does not
    // use up the throttle interval.
    if (!isInitialized || !Accepted(lastTimeLogPlay))
        return false;
    KeyValues parameters = keyValues;
    // The caller's pairs come first and must not already hold "level", "state" or "levelSet":
    // ServerLogger::Log throws on a repeated key, and the fan-out passes that error on to the
    // caller.
    parameters.insert(parameters.end(),
                      {"level", NextLevelNumber(), "state", ToString(state), "levelSet", levelSetVersion});
    Send("log_play", parameters);
    return true;
}

void TovrenSdk::LogAds(GameLoggerAdsType adsType, GameLoggerAdsState state, const std::string& placement,
                       const KeyValues& keyValues) {
    // One clock covers every ad type and state, so a call inside the interval also skips the
    // Firebase and Adjust reports below.
    if (!isInitialized || !Accepted(lastTimeLogAds))
        return;
    KeyValues parameters = keyValues;
    parameters.insert(parameters.end(), {"level", NextLevelNumber(), "type", ToString(adsType), "state",
                                         ToString(state), "placement", placement});
    Send("log_ads", parameters);

    // Only three combinations are reported further: interstitial shown, rewarded shown and
    // rewarded completed. Any other pair ends with "log_ads".
    if (adsType == GameLoggerAdsType::INTERSTITIAL && state == GameLoggerAdsState::SHOW) {
        FirebaseManager::Log("ad_show_interstitial");
        AdjustManager::ShowInterstitial();
    } else if (adsType == GameLoggerAdsType::REWARDED && state == GameLoggerAdsState::SHOW) {
        FirebaseManager::Log("ad_show_rewarded");
        AdjustManager::ShowRewarded();
    } else if (adsType == GameLoggerAdsType::REWARDED && state == GameLoggerAdsState::COMPLETE) {
        FirebaseManager::Log("ad_complete_rewarded");
        AdjustManager::CompleteRewarded();
    }
}

// Purchases are not throttled, and they go to AdjustManager alone, not through the fan-out logger.
void TovrenSdk::LogIAP(double localizedPrice, const std::string& isoCurrencyCode) {
    if (!isInitialized)
        return;
    AdjustManager::LogIAPRevenue(localizedPrice, isoCurrencyCode);
}

void TovrenSdk::UpdateUserInfo(const KeyValues& keyValues) {
    if (!isInitialized)
        return;
    if (auto* client = GameServerClient::Instance())
        client->UpdateProperty(keyValues);
}

namespace {

// The queries answer at once with no record while the SDK or the game-server client is missing,
// so a caller waiting on the reply (a leaderboard panel, say) is never left hanging.
template <typename Callback, typename Ask>
void Query(Callback callback, Ask ask) {
    auto* client = TovrenSdk::isInitialized ? GameServerClient::Instance() : nullptr;
    if (!client) {
        if (callback)
            callback(nullptr);
        return;
    }
    // The callers' lambdas capture their arguments by reference, which holds because `ask` runs
    // before this returns; only the callback is moved onward to outlive the call.
    ask(*client, std::move(callback));
}

}  // namespace

void TovrenSdk::GetMyUserInfo(const std::vector<std::string>& keys, UserInfoCallback callback) {
    Query(std::move(callback), [&](GameServerClient& client, auto reply) {
        client.GetUserInfo(std::nullopt, keys, std::move(reply));
    });
}

void TovrenSdk::GetUserInfo(const std::string& userId, const std::vector<std::string>& keys,
                            UserInfoCallback callback) {
    Query(std::move(callback),
          [&](GameServerClient& client, auto reply) { client.GetUserInfo(userId, keys, std::move(reply)); });
}

void TovrenSdk::GetTopRank(int boardId, int numRow, const std::vector<std::string>& key,
                           LeaderBoardCallback callback) {
    Query(std::move(callback), [&](GameServerClient& client, auto reply) {
        client.GetLeaderBoard(boardId, 0, numRow, key, std::move(reply));
    });
}

void TovrenSdk::GetNearbyMyRank(int boardId, int numAbove, int numBelow, const std::vector<std::string>& key,
                                MyRankCallback callback) {
    Query(std::move(callback), [&](GameServerClient& client, auto reply) {
        client.GetMyRank(boardId, numAbove, numBelow, key, std::move(reply));
    });
}

void TovrenSdk::GetMyRank(int boardId, const std::vector<std::string>& key, MyRankCallback callback) {
    Query(std::move(callback), [&](GameServerClient& client, auto reply) {
        // Same request as GetNearbyMyRank, with zero rows asked for above and below.
        client.GetMyRank(boardId, 0, 0, key, std::move(reply));
    });
}

// Clears memory only: the stored install time stays, so the next RuntimeInit reads the same value
// back, and services already started are not stopped.
void TovrenSdk::ResetState() {
    timeInstall = 0;
    isInitialized = false;
    lastTimeLogAds = -std::numeric_limits<float>::infinity();
    lastTimeLogPlay = -std::numeric_limits<float>::infinity();
    levelSetVersion = 0;
}

}  // namespace Tovren
