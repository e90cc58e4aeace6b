/*
 * Declares the payload of the "game_session" event, with the JSON conversions nlohmann finds by
 * argument-dependent lookup.
 */
#pragma once
// The id the server keeps the reported session under.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct SCGameSession {
    static constexpr Tovren::EventIO eventIO{"game_session"};

    // Optional, so operator== tells a missing id from an empty string.
    std::optional<std::string> id;

    bool operator==(const SCGameSession&) const = default;
};

void to_json(nlohmann::ordered_json& j, const SCGameSession& r);
void from_json(const nlohmann::json& j, SCGameSession& r);

}  // namespace com::tovren::sdk::message
