/*
 * Converts the game session record to and from a JSON object with the single key "id", using the
 * shared record helpers.
 */
#include "TovrenSdk/message/SCGameSession.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const SCGameSession& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "id", r.id);
}

void from_json(const nlohmann::json& j, SCGameSession& r) {
    record::RequireObject(j, "SCGameSession");
    record::Get(j, "SCGameSession", "id", r.id);
}

}  // namespace com::tovren::sdk::message
