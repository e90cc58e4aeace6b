#pragma once
// The SDK's entry point for the game: start-up of every service in a fixed order, the install
// time the ads pacing measures from, throttled level-play and ad events, purchase revenue, and
// player properties and leaderboard queries for the game server.
//
// Until RuntimeInit has started every service, all logging operations do nothing and every
// query answers at once with no record.

#include <cstdint>
#include <string>
#include <vector>

#include "TovrenSdk/GameLoggerEnums.h"
#include "TovrenSdk/GameServerClient.h"
#include "TovrenSdk/KeyValues.h"

namespace Tovren {

class TovrenSdk {
public:
    static constexpr const char* PrefTimeInstall = "pref_time_install";
    // Events of one family closer together than this (unscaled seconds) are dropped.
    static constexpr float LogThrottleSeconds = 3.0f;

    // First-run time, whole seconds since 1970-01-01 UTC, kept under "pref_time_install".
    static float timeInstall;
    static bool isInitialized;
    // Unscaled time of the last accepted ad / level-play event; minus infinity before the first,
    // so that the first event after launch is taken (a player can reach a level within 3 s).
    static float lastTimeLogAds;
    static float lastTimeLogPlay;
    // The version of the level set the game plays (0: the shipped levels), told with every
    // level-play event so that the plays of two versions of a level are counted apart.
    static long long levelSetVersion;

    // Install time, then (only once a splash has been created) the game-server client, the
    // attribution service, analytics and remote configuration, and the ads. An error from the
    // game-server client's or the attribution service's start reaches the caller and leaves the
    // SDK uninitialised.
    static void RuntimeInit();

    // True when the event was sent; false when it was dropped (not started, or throttled).
    static bool LogPlay(GameLoggerLevelPlayState state, const KeyValues& keyValues = {});
    static void LogAds(GameLoggerAdsType adsType, GameLoggerAdsState state, const std::string& placement,
                       const KeyValues& keyValues = {});
    static void LogIAP(double localizedPrice, const std::string& isoCurrencyCode);
    static void UpdateUserInfo(const KeyValues& keyValues);

    static void GetMyUserInfo(const std::vector<std::string>& keys, UserInfoCallback callback);
    static void GetUserInfo(const std::string& userId, const std::vector<std::string>& keys,
                            UserInfoCallback callback);
    static void GetTopRank(int boardId, int numRow, const std::vector<std::string>& key,
                           LeaderBoardCallback callback);
    static void GetNearbyMyRank(int boardId, int numAbove, int numBelow, const std::vector<std::string>& key,
                                MyRankCallback callback);
    static void GetMyRank(int boardId, const std::vector<std::string>& key, MyRankCallback callback);

private:
    friend struct SdkState;
    static void ResetState();
};

}  // namespace Tovren
