/*
 * Serialises a page request in the order of its field list, and Queries pairs it with
 * SCLeaderBoard for the waiting callback.
 */
#pragma once
// A page of a leaderboard, ranks from..to.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct CSLeaderBoard {
    static constexpr Tovren::EventIO eventIO{"leader_board"};

    int32_t leaderBoardId = 0;
    int32_t from = 0;
    int32_t to = 0;
    std::optional<std::vector<std::string>> properties;

    bool operator==(const CSLeaderBoard&) const = default;

    // Default fields with `to` 10 go out as
    // {"leaderBoardId":0,"from":0,"to":10,"properties":null}.
    TOVREN_RECORD(CSLeaderBoard, leaderBoardId, from, to, properties)
};

}  // namespace com::tovren::sdk::message
