/*
 * Maps the level and ad enumerations to the text that events carry. Each switch has no default
 * case, so a compiler with switch warnings on can point to a member added without its text. The
 * results are string literals: they live as long as the program, and callers must not free them.
 */
#include "TovrenSdk/GameLoggerEnums.h"

namespace Tovren {

const char* ToString(GameLoggerLevelPlayState state) {
    switch (state) {
        case GameLoggerLevelPlayState::PLAY:
            return "PLAY";
        case GameLoggerLevelPlayState::WIN:
            return "WIN";
        case GameLoggerLevelPlayState::LOSE:
            return "LOSE";
    }
    // Reached by a value that has no case, such as one cast from the integer 3.
    return "?";
}

const char* ToString(GameLoggerAdsType type) {
    switch (type) {
        case GameLoggerAdsType::INTERSTITIAL:
            return "INTERSTITIAL";
        case GameLoggerAdsType::REWARDED:
            return "REWARDED";
        case GameLoggerAdsType::REWARDED_INTER:
            return "REWARDED_INTER";
        case GameLoggerAdsType::OPEN_ADS:
            return "OPEN_ADS";
    }
    return "?";
}

const char* ToString(GameLoggerAdsState state) {
    switch (state) {
        case GameLoggerAdsState::SHOW:
            return "SHOW";
        case GameLoggerAdsState::COMPLETE:
            return "COMPLETE";
        case GameLoggerAdsState::FAIL:
            return "FAIL";
    }
    return "?";
}

}  // namespace Tovren
