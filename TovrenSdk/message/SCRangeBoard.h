/*
 * Declares the payload of the "range_board" event: a list of profiles, the board's id and two
 * numbers that place the list.
 */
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
};

void to_json(nlohmann::ordered_json& j, const SCRangeBoard& r);
void from_json(const nlohmann::json& j, SCRangeBoard& r);

}  // namespace com::tovren::sdk::message
