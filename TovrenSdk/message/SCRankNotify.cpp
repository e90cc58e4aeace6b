/*
 * Converts the notice of two players passing each other to and from a JSON object: two nested
 * profiles, four ranks and the board id.
 */
#include "TovrenSdk/message/SCRankNotify.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const SCRankNotify& r) {
    // Drops whatever the target held before. An ordered_json keeps its keys in insertion order, so
    // reordering the calls below would reorder the text.
    j = nlohmann::ordered_json::object();
    record::Put(j, "rankBelowFrom", r.rankBelowFrom);
    record::Put(j, "rankBelowTo", r.rankBelowTo);
    record::Put(j, "below", r.below);
    record::Put(j, "above", r.above);
    record::Put(j, "rankAboveFrom", r.rankAboveFrom);
    record::Put(j, "rankAboveTo", r.rankAboveTo);
    record::Put(j, "leaderBoardId", r.leaderBoardId);
}

void from_json(const nlohmann::json& j, SCRankNotify& r) {
    record::RequireObject(j, "SCRankNotify");
    record::Get(j, "SCRankNotify", "rankBelowFrom", r.rankBelowFrom);
    record::Get(j, "SCRankNotify", "rankBelowTo", r.rankBelowTo);
    record::Get(j, "SCRankNotify", "below", r.below);
    record::Get(j, "SCRankNotify", "above", r.above);
    record::Get(j, "SCRankNotify", "rankAboveFrom", r.rankAboveFrom);
    record::Get(j, "SCRankNotify", "rankAboveTo", r.rankAboveTo);
    record::Get(j, "SCRankNotify", "leaderBoardId", r.leaderBoardId);
}

}  // namespace com::tovren::sdk::message
