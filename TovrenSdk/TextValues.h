#pragma once
// Text-to-value rules shared by the configuration records: how a name=value text is matched
// to a field and turned into the field's type. Numbers read in the invariant form (digits, an
// optional sign, '.' as the decimal point); bools are "true" or "false" in any letter case.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tovren::TextValues {

std::string_view Trim(std::string_view text);
std::vector<std::string_view> Split(std::string_view text, char separator);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The whole text as a number of type T (int32_t, float or double) or a bool; nothing when
// anything else is in it, spaces included (Trim first where the format allows them).
template <class T>
std::optional<T> ParseNumber(std::string_view text);
std::optional<bool> ParseBool(std::string_view text);

// Each throws std::invalid_argument naming `field` and the text when the text does not convert.
int32_t ToInt32(std::string_view field, const std::string& text);
bool ToBool(std::string_view field, const std::string& text);
float ToFloat(std::string_view field, const std::string& text);

// A float in its shortest round-trip decimal form, as a JSON number (60 -> 60.0, 1.1f -> 1.1).
nlohmann::json FloatJson(float value);
std::string FloatText(float value);
std::string DoubleText(double value);

// A record's fields by name, for applying text values onto a record.
template <class Record>
struct Field {
    const char* name;
    std::function<void(Record&, const std::string&)> set;
};

// The field a key names: the exact name first, else the first that matches ignoring case.
template <class Record>
const Field<Record>* FindField(const std::vector<Field<Record>>& fields, std::string_view key) {
    for (const auto& f : fields)
        if (key == f.name)
            return &f;
    for (const auto& f : fields)
        if (EqualsIgnoreCase(key, f.name))
            return &f;
    return nullptr;
}

}  // namespace Tovren::TextValues
