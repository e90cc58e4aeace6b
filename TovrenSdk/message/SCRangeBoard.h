#pragma once
// The players of a score interval; count is the number returned.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/UserInfo.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct SCRangeBoard {
    static constexpr Tovren::EventIO eventIO{"range_board"};

    std::optional<std::vector<UserInfo>> userInfos;
    int32_t leaderBoardId = 0;
    int32_t offset = 0;
    // Stored apart from userInfos; this type does not tie it to the list's size.
    int32_t count = 0;

    bool operator==(const SCRangeBoard&) const = default;

    TOVREN_RECORD(SCRangeBoard, userInfos, leaderBoardId, offset, count)
};

}  // namespace com::tovren::sdk::message
