/*
 * Maps a leaderboard page to and from a JSON object with the keys "userInfos" and "leaderBoardId";
 * writing first replaces whatever the target value held.
 */
#include "TovrenSdk/message/SCLeaderBoard.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const SCLeaderBoard& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "userInfos", r.userInfos);
    record::Put(j, "leaderBoardId", r.leaderBoardId);
}

void from_json(const nlohmann::json& j, SCLeaderBoard& r) {
    record::RequireObject(j, "SCLeaderBoard");
    record::Get(j, "SCLeaderBoard", "userInfos", r.userInfos);
    record::Get(j, "SCLeaderBoard", "leaderBoardId", r.leaderBoardId);
}

}  // namespace com::tovren::sdk::message
