/*
 * Reads and writes the "my_rank" payload under the same two keys as SCLeaderBoard, so the JSON
 * alone does not tell the two records apart.
 */
#include "TovrenSdk/message/SCMyRank.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const SCMyRank& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "userInfos", r.userInfos);
    record::Put(j, "leaderBoardId", r.leaderBoardId);
}

void from_json(const nlohmann::json& j, SCMyRank& r) {
    record::RequireObject(j, "SCMyRank");
    record::Get(j, "SCMyRank", "userInfos", r.userInfos);
    record::Get(j, "SCMyRank", "leaderBoardId", r.leaderBoardId);
}

}  // namespace com::tovren::sdk::message
