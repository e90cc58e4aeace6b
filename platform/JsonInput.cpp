#include "platform/JsonInput.h"

namespace JsonInput {

nlohmann::json Parse(std::string_view text, std::size_t maxDepth) {
    // The parser reports the depth of every value it reads; stopping there keeps a deep input
    // from ever building the tree whose destruction or printing would recurse.
    auto limit = [maxDepth](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (static_cast<std::size_t>(depth) > maxDepth)
            throw Error("nested deeper than " + std::to_string(maxDepth) + " levels");
        return true;
    };
    try {
        return nlohmann::json::parse(text.begin(), text.end(), limit);
    } catch (const nlohmann::json::exception& e) {
        std::string why = e.what();
        // The library's own prefix ("[json.exception.parse_error.101] ") says nothing to a reader.
        if (auto close = why.find("] "); why.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
            why.erase(0, close + 2);
        if (why.size() > 200)
            why = why.substr(0, 200) + "...";
        throw Error(why);
    }
}

std::string Brief(const nlohmann::json& value, std::size_t maxChars) {
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (value.is_array())
        return "an array of " + count(value.size(), "item", "items");
    if (value.is_object())
        return "an object of " + count(value.size(), "member", "members");
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > maxChars)
        text = text.substr(0, maxChars) + "...";
    return text;
}

}  // namespace JsonInput
