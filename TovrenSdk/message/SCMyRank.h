/*
 * Has the same fields as SCLeaderBoard but belongs to the event "my_rank", so the event name, not
 * the content, decides which of the two records applies.
 */
#pragma once
// The leaderboard around the player.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/UserInfo.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct SCMyRank {
    static constexpr Tovren::EventIO eventIO{"my_rank"};

    std::optional<std::vector<UserInfo>> userInfos;
    int32_t leaderBoardId = 0;

    bool operator==(const SCMyRank&) const = default;

    TOVREN_RECORD(SCMyRank, userInfos, leaderBoardId)
};

}  // namespace com::tovren::sdk::message
