#pragma once
// Player properties to write, as text, and the properties wanted back in profiles.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/EventIO.h"
#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct CSUpdateProperty {
    static constexpr Tovren::EventIO eventIO{"update_property"};

    std::optional<StringMap> keyValues = StringMap{};
    std::optional<std::vector<std::string>> properties;

    bool operator==(const CSUpdateProperty&) const = default;

    TOVREN_RECORD(CSUpdateProperty, keyValues, properties)
};

}  // namespace com::tovren::sdk::message
