/*
 * Converts the server's error notice to and from a JSON object with three optional strings, so one
 * left unset is not the same as an empty text.
 */
#include "TovrenSdk/message/SCServerError.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const SCServerError& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "event", r.event);
    record::Put(j, "error", r.error);
    record::Put(j, "message", r.message);
}

void from_json(const nlohmann::json& j, SCServerError& r) {
    record::RequireObject(j, "SCServerError");
    record::Get(j, "SCServerError", "event", r.event);
    record::Get(j, "SCServerError", "error", r.error);
    record::Get(j, "SCServerError", "message", r.message);
}

}  // namespace com::tovren::sdk::message
