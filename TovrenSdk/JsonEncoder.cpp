#include "TovrenSdk/JsonEncoder.h"

#include <stdexcept>

#include "platform/JsonInput.h"

namespace Tovren {

std::vector<nlohmann::json> JsonEncoder::Decode(const std::string& json) const {
    auto parsed = JsonInput::Parse(json);
    if (!parsed.is_array())
        throw std::invalid_argument("JsonEncoder: expected a JSON array, got " +
                                    std::string(parsed.type_name()));
    return std::vector<nlohmann::json>(parsed.begin(), parsed.end());
}

// Ordered: a record's members go out in their declared order, not sorted by name.
std::string JsonEncoder::Encode(const std::vector<nlohmann::ordered_json>& list) const {
    return nlohmann::ordered_json(list).dump();
}

}  // namespace Tovren
