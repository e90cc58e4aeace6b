/*
 * Converts the record to and from the JSON object that BasePref stores; both directions must use
 * the same property names, or a saved value would not be found on the next load.
 */
#include "TovrenSdk/Core/Pref/RemotePref.h"

namespace Tovren::Core::Pref {

namespace record = com::tovren::sdk::message::record;

nlohmann::ordered_json RemotePref::ToJson() const {
    // ordered_json keeps insertion order, so the order of the calls below sets the order in the
    // stored text.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    record::Put(j, "AccessToken", AccessToken);
    record::Put(j, "LaunchCount", LaunchCount);
    record::Put(j, "UserInfo", UserInfo);
    record::Put(j, "RemoteConfigId", RemoteConfigId);
    return j;
}

void RemotePref::FromJson(const nlohmann::json& j) {
    record::Get(j, "RemotePref", "AccessToken", AccessToken);
    record::Get(j, "RemotePref", "LaunchCount", LaunchCount);
    record::Get(j, "RemotePref", "UserInfo", UserInfo);
    record::Get(j, "RemotePref", "RemoteConfigId", RemoteConfigId);
}

}  // namespace Tovren::Core::Pref
