/*
 * Converts the handshake answer to and from a JSON object, passing the token and the nested
 * profile to the record helpers under keys equal to the member names.
 */
#include "TovrenSdk/message/SCInitSession.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const SCInitSession& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "accessToken", r.accessToken);
    record::Put(j, "userInfo", r.userInfo);
}

void from_json(const nlohmann::json& j, SCInitSession& r) {
    record::RequireObject(j, "SCInitSession");
    record::Get(j, "SCInitSession", "accessToken", r.accessToken);
    record::Get(j, "SCInitSession", "userInfo", r.userInfo);
}

}  // namespace com::tovren::sdk::message
