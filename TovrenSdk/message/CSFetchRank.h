#pragma once
// A player's rank on a board (absent userId: the player's own); answered with update_rank.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct CSFetchRank {
    static constexpr Tovren::EventIO eventIO{"fetch_rank"};

    int32_t leaderBoardId = 0;
    std::optional<std::string> userId;

    bool operator==(const CSFetchRank&) const = default;

    TOVREN_RECORD(CSFetchRank, leaderBoardId, userId)
};

}  // namespace com::tovren::sdk::message
