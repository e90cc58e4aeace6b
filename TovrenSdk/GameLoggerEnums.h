#pragma once
// What the game logging API says about a level play or an ad. Events carry the member names
// as text ("PLAY", "REWARDED_INTER", ...).

#include <cstdint>

namespace Tovren {

enum class GameLoggerLevelPlayState : int32_t { PLAY = 0, WIN = 1, LOSE = 2 };
enum class GameLoggerAdsType : int32_t { INTERSTITIAL = 0, REWARDED = 1, REWARDED_INTER = 2, OPEN_ADS = 3 };
enum class GameLoggerAdsState : int32_t { SHOW = 0, COMPLETE = 1, FAIL = 2 };

// The member name; "?" for a value outside the enumeration.
const char* ToString(GameLoggerLevelPlayState state);
const char* ToString(GameLoggerAdsType type);
const char* ToString(GameLoggerAdsState state);

}  // namespace Tovren
