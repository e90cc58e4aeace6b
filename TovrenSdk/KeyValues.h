#pragma once
// The flat key/value lists that every ad request, analytics call and property update carries:
// key 1, value 1, key 2, value 2, ... Keys are text; values are 32- or 64-bit integers, 32- or
// 64-bit floats, or anything else, which the sinks send as text. The exact type of each value is
// kept, because the analytics sink maps a value by the type it was given with.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tovren {

class LogValue {
public:
    // Null stands for an absent entry inside a list.
    using Storage = std::variant<std::monostate, int32_t, int64_t, float, double, bool, std::string>;

    LogValue() = default;
    LogValue(std::nullptr_t) {}
    LogValue(bool v) : value_(v) {}
    LogValue(float v) : value_(v) {}
    LogValue(double v) : value_(v) {}
    LogValue(const char* v) : value_(v ? Storage(std::string(v)) : Storage()) {}
    LogValue(std::string v) : value_(std::move(v)) {}
    LogValue(std::string_view v) : value_(std::string(v)) {}
    // Any other integer: 32-bit when it fits the type, 64-bit otherwise.
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    LogValue(T v) {
        if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>))
            value_ = static_cast<int32_t>(v);
        else
            value_ = static_cast<int64_t>(v);
    }

    const Storage& value() const { return value_; }
    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value_);
    }
    template <class T>
    const T& as() const {
        return std::get<T>(value_);
    }

    // The text form the sinks use for keys and for values they send as text. Floats print in
    // their shortest round-trip form, so 1.1f reads "1.1"; bools read "true" / "false"; null is "".
    std::string ToText() const;
    // The value in a JSON document: numbers stay numbers, bools bools, null null.
    nlohmann::json ToJson() const;

    bool operator==(const LogValue&) const = default;

private:
    Storage value_;
};

using KeyValues = std::vector<LogValue>;

// The compact JSON array of a list, e.g. ["level",5,"state","PLAY"].
std::string ToJsonText(const KeyValues& list);

}  // namespace Tovren
