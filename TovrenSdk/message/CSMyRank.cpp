/*
 * Converts a my_rank request to and from JSON, writing each key even when its field is at the
 * default.
 */
#include "TovrenSdk/message/CSMyRank.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const CSMyRank& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "leaderBoardId", r.leaderBoardId);
    record::Put(j, "above", r.above);
    record::Put(j, "below", r.below);
    record::Put(j, "properties", r.properties);
}

void from_json(const nlohmann::json& j, CSMyRank& r) {
    record::RequireObject(j, "CSMyRank");
    record::Get(j, "CSMyRank", "leaderBoardId", r.leaderBoardId);
    // A fraction or a number outside the int32_t range throws; a negative count is accepted.
    record::Get(j, "CSMyRank", "above", r.above);
    record::Get(j, "CSMyRank", "below", r.below);
    record::Get(j, "CSMyRank", "properties", r.properties);
}

}  // namespace com::tovren::sdk::message
