/*
 * Converts a fetch_rank request to and from JSON, field by field; an absent userId is written as
 * null, so the key is still sent.
 */
#include "TovrenSdk/message/CSFetchRank.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const CSFetchRank& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "leaderBoardId", r.leaderBoardId);
    record::Put(j, "userId", r.userId);
}

void from_json(const nlohmann::json& j, CSFetchRank& r) {
    record::RequireObject(j, "CSFetchRank");
    record::Get(j, "CSFetchRank", "leaderBoardId", r.leaderBoardId);
    record::Get(j, "CSFetchRank", "userId", r.userId);
}

}  // namespace com::tovren::sdk::message
