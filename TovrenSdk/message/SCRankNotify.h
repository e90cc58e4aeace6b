#pragma once
// Sent unprompted when players pass each other: `above` is now ahead, `below` behind,
// with their ranks before and after.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/UserInfo.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct SCRankNotify {
    static constexpr Tovren::EventIO eventIO{"rank_notify"};

    int64_t rankBelowFrom = 0;
    int64_t rankBelowTo = 0;
    std::optional<UserInfo> below;
    std::optional<UserInfo> above;
    int64_t rankAboveFrom = 0;
    int64_t rankAboveTo = 0;
    int32_t leaderBoardId = 0;

    bool operator==(const SCRankNotify&) const = default;

    TOVREN_RECORD(SCRankNotify, rankBelowFrom, rankBelowTo, below, above, rankAboveFrom, rankAboveTo,
                  leaderBoardId)
};

}  // namespace com::tovren::sdk::message
