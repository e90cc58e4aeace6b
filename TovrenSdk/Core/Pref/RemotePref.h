#pragma once
// What the game-server client keeps between runs: the access token and profile from the last
// handshake reply, how many times the client has started, and the remote configuration variant.
// Stored as {"AccessToken":...,"LaunchCount":...,"UserInfo":...,"RemoteConfigId":...}.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TovrenSdk/Core/Pref/BasePref.h"
#include "TovrenSdk/UserInfo.h"

namespace Tovren::Core::Pref {

class RemotePref : public BasePref<RemotePref> {
public:
    static constexpr Pref pref{"remote_pref"};

    std::optional<std::string> AccessToken;
    int32_t LaunchCount = 0;
    std::optional<com::tovren::sdk::message::UserInfo> UserInfo;
    int32_t RemoteConfigId = 0;

    nlohmann::ordered_json ToJson() const;
    void FromJson(const nlohmann::json& j);
};

}  // namespace Tovren::Core::Pref
