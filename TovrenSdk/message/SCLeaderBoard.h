/*
 * A JSON record tied to the event name "leader_board"; TOVREN_RECORD names the fields that travel,
 * and the optional userInfos keeps an absent list distinct from an empty one.
 */
#pragma once
// A page of a leaderboard.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/UserInfo.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct SCLeaderBoard {
    static constexpr Tovren::EventIO eventIO{"leader_board"};

    std::optional<std::vector<UserInfo>> userInfos;
    int32_t leaderBoardId = 0;

    bool operator==(const SCLeaderBoard&) const = default;

    TOVREN_RECORD(SCLeaderBoard, userInfos, leaderBoardId)
};

}  // namespace com::tovren::sdk::message
