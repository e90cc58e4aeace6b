/*
 * Carries a score-interval request that, unlike the other board pages, is not in Queries, so
 * ReplyOf has no reply type for it.
 */
#pragma once
// The players whose score lies in an interval, a page of them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct CSRangeBoard {
    static constexpr Tovren::EventIO eventIO{"range_board"};

    int32_t leaderBoardId = 0;
    // Both bounds must be finite: the JSON library dumps NaN or infinity as null, which Read
    // rejects for a field that is not optional.
    double startScore = 0;
    bool startScoreInclusive = false;
    double endScore = 0;
    bool endScoreInclusive = false;
    int32_t offset = 0;
    int32_t count = 0;
    std::optional<std::vector<std::string>> properties;

    bool operator==(const CSRangeBoard&) const = default;

    TOVREN_RECORD(CSRangeBoard, leaderBoardId, startScore, startScoreInclusive, endScore, endScoreInclusive,
                  offset, count, properties)
};

}  // namespace com::tovren::sdk::message
