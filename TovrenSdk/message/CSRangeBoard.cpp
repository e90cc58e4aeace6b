/*
 * Converts a range_board request to and from JSON, keeping each score bound beside its inclusive
 * flag.
 */
#include "TovrenSdk/message/CSRangeBoard.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const CSRangeBoard& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "leaderBoardId", r.leaderBoardId);
    // A double matches the generic Put exactly, so it is not narrowed to the float overload and
    // keeps its full precision.
    record::Put(j, "startScore", r.startScore);
    record::Put(j, "startScoreInclusive", r.startScoreInclusive);
    record::Put(j, "endScore", r.endScore);
    record::Put(j, "endScoreInclusive", r.endScoreInclusive);
    record::Put(j, "offset", r.offset);
    record::Put(j, "count", r.count);
    record::Put(j, "properties", r.properties);
}

void from_json(const nlohmann::json& j, CSRangeBoard& r) {
    record::RequireObject(j, "CSRangeBoard");
    record::Get(j, "CSRangeBoard", "leaderBoardId", r.leaderBoardId);
    // Any JSON number will do for a score, so 10 reads as 10.0; offset and count refuse 10.0
    // because they need whole numbers.
    record::Get(j, "CSRangeBoard", "startScore", r.startScore);
    // Only true or false is accepted; 0 or 1 throws.
    record::Get(j, "CSRangeBoard", "startScoreInclusive", r.startScoreInclusive);
    record::Get(j, "CSRangeBoard", "endScore", r.endScore);
    record::Get(j, "CSRangeBoard", "endScoreInclusive", r.endScoreInclusive);
    record::Get(j, "CSRangeBoard", "offset", r.offset);
    record::Get(j, "CSRangeBoard", "count", r.count);
    record::Get(j, "CSRangeBoard", "properties", r.properties);
}

}  // namespace com::tovren::sdk::message
