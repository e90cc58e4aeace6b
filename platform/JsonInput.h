#pragma once
// Reading JSON that comes from outside (files a person edits, configuration): the parse is
// bounded in nesting depth and never recurses, every failure of the JSON library comes out as
// one exception type with a readable reason and the path where it stopped, and values are
// quoted into messages only in a short form, so a hostile or broken input can neither exhaust
// the stack nor flood the log.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace JsonInput {

inline constexpr std::size_t kDefaultMaxDepth = 64;

// Why a text did not parse: what() is the reason, one line with every quoted part cut to a
// readable length; `path` is where it stopped, in the form towers[1].floorsList[0].HP (empty at
// the top level).
class Error : public std::invalid_argument {
public:
    explicit Error(const std::string& reason) : Error("", reason) {}
    Error(std::string path, std::string reason);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_, reason_;
};

// Throws Error for text that is not JSON, nests deeper than `maxDepth`, holds a number out of
// range of a double (1e999), gives one object the same key twice, or holds a NUL byte.
nlohmann::json Parse(std::string_view text, std::size_t maxDepth = kDefaultMaxDepth);
// The same rules, members kept in the order the text has them.
nlohmann::ordered_json ParseOrdered(std::string_view text, std::size_t maxDepth = kDefaultMaxDepth);

// A value as a message may show it: scalars as JSON cut to about `maxChars`, containers by
// their kind and size ("an array of 3 items"). Never recurses into the value.
std::string Brief(const nlohmann::json& value, std::size_t maxChars = 60);

// Compact JSON for a message, at most about `maxChars` characters ("..." marks a cut), the
// start of a container shown as it is. Reads no more of the value than it shows, whatever its
// size or depth.
std::string Excerpt(const nlohmann::json& value, std::size_t maxChars = 80);
// A text as a quoted JSON string for a message, cut the same way; invalid UTF-8 is replaced.
std::string Quoted(std::string_view text, std::size_t maxChars = 80);
// An object key as it reads in a path: as it is when it is a plain name, else quoted and cut.
std::string KeyForPath(std::string_view key);

}  // namespace JsonInput
