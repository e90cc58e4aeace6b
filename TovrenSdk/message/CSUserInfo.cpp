/*
 * Converts a user_info request to and from JSON; both fields are optional, so a default record is
 * written as two nulls.
 */
#include "TovrenSdk/message/CSUserInfo.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const CSUserInfo& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "userId", r.userId);
    record::Put(j, "properties", r.properties);
}

void from_json(const nlohmann::json& j, CSUserInfo& r) {
    record::RequireObject(j, "CSUserInfo");
    record::Get(j, "CSUserInfo", "userId", r.userId);
    record::Get(j, "CSUserInfo", "properties", r.properties);
}

}  // namespace com::tovren::sdk::message
