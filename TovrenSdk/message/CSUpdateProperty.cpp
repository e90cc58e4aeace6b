/*
 * Converts an update_property request to and from JSON.
 */
#include "TovrenSdk/message/CSUpdateProperty.h"

namespace com::tovren::sdk::message {

void to_json(nlohmann::ordered_json& j, const CSUpdateProperty& r) {
    j = nlohmann::ordered_json::object();
    // A fresh record writes {} here, as keyValues starts as an empty map; null appears only once
    // it is reset.
    record::Put(j, "keyValues", r.keyValues);
    record::Put(j, "properties", r.properties);
}

void from_json(const nlohmann::json& j, CSUpdateProperty& r) {
    record::RequireObject(j, "CSUpdateProperty");
    record::Get(j, "CSUpdateProperty", "keyValues", r.keyValues);
    record::Get(j, "CSUpdateProperty", "properties", r.properties);
}

}  // namespace com::tovren::sdk::message
