/*
 * Converts a leader_board request to and from JSON; the rank bounds pass through without being
 * checked against each other.
 */
#include "TovrenSdk/message/CSLeaderBoard.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const CSLeaderBoard& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "leaderBoardId", r.leaderBoardId);
    record::Put(j, "from", r.from);
    record::Put(j, "to", r.to);
    record::Put(j, "properties", r.properties);
}

// Fields are read in turn, so when one throws, those before it have already been changed in r.
void from_json(const nlohmann::json& j, CSLeaderBoard& r) {
    record::RequireObject(j, "CSLeaderBoard");
    record::Get(j, "CSLeaderBoard", "leaderBoardId", r.leaderBoardId);
    record::Get(j, "CSLeaderBoard", "from", r.from);
    record::Get(j, "CSLeaderBoard", "to", r.to);
    record::Get(j, "CSLeaderBoard", "properties", r.properties);
}

}  // namespace com::tovren::sdk::message
