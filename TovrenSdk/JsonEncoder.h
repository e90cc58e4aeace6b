#pragma once
// The JSON form of Socket.IO event payloads: an event goes out as the compact array of its name
// followed by its arguments (["game_session",{...}]), and comes in as such an array.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tovren {

class JsonEncoder {
public:
    // Reads a JSON array into its values; throws std::invalid_argument for anything else.
    std::vector<nlohmann::json> Decode(const std::string& json) const;
    // The compact text of a list, members of each object in the order they were added.
    std::string Encode(const std::vector<nlohmann::ordered_json>& list) const;
};

}  // namespace Tovren
