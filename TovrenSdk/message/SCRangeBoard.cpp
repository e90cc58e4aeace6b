/*
 * Converts a score interval's players, board id, offset and count to and from one JSON object.
 */
#include "TovrenSdk/message/SCRangeBoard.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const SCRangeBoard& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "userInfos", r.userInfos);
    record::Put(j, "leaderBoardId", r.leaderBoardId);
    record::Put(j, "offset", r.offset);
    record::Put(j, "count", r.count);
}

void from_json(const nlohmann::json& j, SCRangeBoard& r) {
    // Checked before the fields are read, since keys can be looked up only in an object.
    record::RequireObject(j, "SCRangeBoard");
    record::Get(j, "SCRangeBoard", "userInfos", r.userInfos);
    record::Get(j, "SCRangeBoard", "leaderBoardId", r.leaderBoardId);
    record::Get(j, "SCRangeBoard", "offset", r.offset);
    record::Get(j, "SCRangeBoard", "count", r.count);
}

}  // namespace com::tovren::sdk::message
