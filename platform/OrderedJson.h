#pragma once
// The JSON type that keeps members in the order they were written (what we send and store), met
// by outside input the same way JsonInput meets it: parsed with bounded depth, and converted from
// the sorted type without recursing per level, so a deep value can never exhaust the stack.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/JsonInput.h"

namespace OrderedJson {

// Throws JsonInput::Error for text that is not JSON or nests deeper than `maxDepth`.
nlohmann::ordered_json Parse(std::string_view text, std::size_t maxDepth = JsonInput::kDefaultMaxDepth);

// The same value as the ordered type, members in the order the source holds them.
nlohmann::ordered_json From(const nlohmann::json& value);

}  // namespace OrderedJson
