#pragma once
// Reading JSON that comes from outside (files a person edits, configuration): the parse is
// bounded in nesting depth, every failure of the JSON library comes out as one exception type
// with a readable reason, and values are quoted into messages only in a short form, so a hostile
// or broken input can neither exhaust the stack nor flood the log.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace JsonInput {

inline constexpr std::size_t kDefaultMaxDepth = 64;

class Error : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Throws Error for text that is not JSON, nests deeper than `maxDepth`, or holds a number out
// of range of a double.
nlohmann::json Parse(std::string_view text, std::size_t maxDepth = kDefaultMaxDepth);

// A value as a message may show it: scalars as JSON cut to about `maxChars`, containers by
// their kind and size ("an array of 3 items"). Never recurses into the value.
std::string Brief(const nlohmann::json& value, std::size_t maxChars = 60);

}  // namespace JsonInput
