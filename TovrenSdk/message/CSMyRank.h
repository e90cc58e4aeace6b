/*
 * Carries a query that Queries pairs with SCMyRank, whose reply goes to the callback that asked.
 */
#pragma once
// The leaderboard around the player: `above` players before, `below` after.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct CSMyRank {
    // ReplyOf compiles for this request only while SCMyRank's event has the same name.
    static constexpr Tovren::EventIO eventIO{"my_rank"};

    int32_t leaderBoardId = 0;
    int32_t above = 0;
    int32_t below = 0;
    std::optional<std::vector<std::string>> properties;

    bool operator==(const CSMyRank&) const = default;

    TOVREN_RECORD(CSMyRank, leaderBoardId, above, below, properties)
};

}  // namespace com::tovren::sdk::message
