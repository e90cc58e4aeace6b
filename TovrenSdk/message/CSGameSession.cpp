/*
 * Converts a game_session report to and from JSON, with the keys written in the struct's declared
 * order.
 */
#include "TovrenSdk/message/CSGameSession.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const CSGameSession& r) {
    j = nlohmann::ordered_json::object();
    // A float picks the Put overload that goes through FloatJson, not the generic template.
    record::Put(j, "sessionTime", r.sessionTime);
    record::Put(j, "launchCount", r.launchCount);
    record::Put(j, "sessionId", r.sessionId);
    // Absent actions become null, while an empty list becomes [].
    record::Put(j, "actions", r.actions);
}

void from_json(const nlohmann::json& j, CSGameSession& r) {
    record::RequireObject(j, "CSGameSession");
    record::Get(j, "CSGameSession", "sessionTime", r.sessionTime);
    record::Get(j, "CSGameSession", "launchCount", r.launchCount);
    record::Get(j, "CSGameSession", "sessionId", r.sessionId);
    record::Get(j, "CSGameSession", "actions", r.actions);
}

}  // namespace com::tovren::sdk::message
