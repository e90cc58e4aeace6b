#pragma once
// Numbers read back from stored JSON (save files, the settings store): a value fits the type
// the game keeps it in, or it is refused. Nothing wraps (3000000000 is not -1294967296) and no
// out-of-range double is cast. A whole number written as a float (250.0) is that number.

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace JsonNumbers {

// A JSON number that is a whole number from -2^31 to 2^31-1; none for anything else.
std::optional<std::int32_t> WholeInt32(const nlohmann::json& value);
// A JSON number within the range of a 32-bit float (rounded to it); none for anything else.
std::optional<float> Float32(const nlohmann::json& value);

}  // namespace JsonNumbers
