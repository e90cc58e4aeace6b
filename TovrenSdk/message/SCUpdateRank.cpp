/*
 * Converts a player's rank on one board to and from a JSON object. The rank and total are 64-bit
 * and the board id 32-bit, and each key repeats its member's name exactly.
 */
#include "TovrenSdk/message/SCUpdateRank.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const SCUpdateRank& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "id", r.id);
    record::Put(j, "rank", r.rank);
    record::Put(j, "total", r.total);
    record::Put(j, "leaderBoardId", r.leaderBoardId);
}

void from_json(const nlohmann::json& j, SCUpdateRank& r) {
    record::RequireObject(j, "SCUpdateRank");
    record::Get(j, "SCUpdateRank", "id", r.id);
    record::Get(j, "SCUpdateRank", "rank", r.rank);
    record::Get(j, "SCUpdateRank", "total", r.total);
    record::Get(j, "SCUpdateRank", "leaderBoardId", r.leaderBoardId);
}

}  // namespace com::tovren::sdk::message
