/*
 * Turns list values into text or JSON by visiting the stored variant, so the type a value was
 * given with decides its form. ToJsonText applies ToJson to each entry in turn, keeping order and
 * nulls.
 */
#include "TovrenSdk/KeyValues.h"

#include "TovrenSdk/TextValues.h"

namespace Tovren {

std::string LogValue::ToText() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // The chain is resolved per type at compile time; int32_t and int64_t are what is left
            // for the final std::to_string.
            if constexpr (std::is_same_v<T, std::monostate>)
                return "";
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "true" : "false";
            else if constexpr (std::is_same_v<T, float>)
                return TextValues::FloatText(v);
            else if constexpr (std::is_same_v<T, double>)
                return TextValues::DoubleText(v);
            else if constexpr (std::is_same_v<T, std::string>)
                return v;
            else
                return std::to_string(v);
        },
        value_);
}

nlohmann::json LogValue::ToJson() const {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            // A float stored directly would widen to double, and 1.1f would then print as
            // 1.100000023841858.
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, float>)
                return TextValues::FloatJson(v);
            else
                return v;
        },
        value_);
}

std::string ToJsonText(const KeyValues& list) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& v : list) array.push_back(v.ToJson());
    // Invalid UTF-8 is replaced by U+FFFD; the default strict handler would throw instead.
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Tovren
