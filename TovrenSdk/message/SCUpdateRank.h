#pragma once
// The player's rank on a board, sent when it changes and in answer to fetch_rank.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct SCUpdateRank {
    static constexpr Tovren::EventIO eventIO{"update_rank"};

    std::optional<std::string> id;
    int64_t rank = 0;
    int64_t total = 0;
    int32_t leaderBoardId = 0;

    bool operator==(const SCUpdateRank&) const = default;

    TOVREN_RECORD(SCUpdateRank, id, rank, total, leaderBoardId)
};

}  // namespace com::tovren::sdk::message
