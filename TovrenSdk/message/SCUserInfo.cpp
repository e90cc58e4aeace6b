/*
 * Converts a profile answer to and from a JSON object, with the profile nested under "userInfo"
 * and the id beside it under "userId".
 */
#include "TovrenSdk/message/SCUserInfo.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const SCUserInfo& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "userInfo", r.userInfo);
    record::Put(j, "userId", r.userId);
}

void from_json(const nlohmann::json& j, SCUserInfo& r) {
    record::RequireObject(j, "SCUserInfo");
    record::Get(j, "SCUserInfo", "userInfo", r.userInfo);
    record::Get(j, "SCUserInfo", "userId", r.userId);
}

}  // namespace com::tovren::sdk::message
