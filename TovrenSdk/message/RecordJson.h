#pragma once
// How the game server's records meet JSON. Written: an object with the fields as keys in their
// declared order, absent strings, arrays and maps as null, floats in their shortest decimal form.
// Read: keys naming no field are ignored, a missing key leaves the field at its default, null
// makes an optional field absent; a value of the wrong type throws, naming the record and field.

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "TovrenSdk/TextValues.h"

namespace com::tovren::sdk::message {

// A string-to-string map that keeps its insertion order, so what is sent reads in the order it
// was built ({"level":"5","state":"WIN","event":"log_play"}). The maps are a few entries long.
class StringMap {
public:
    using value_type = std::pair<std::string, std::string>;
    using const_iterator = std::vector<value_type>::const_iterator;

    StringMap() = default;
    StringMap(std::initializer_list<value_type> entries) {
        for (const auto& e : entries) (*this)[e.first] = e.second;
    }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    const_iterator find(std::string_view key) const {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == key)
                return it;
        return entries_.end();
    }
    bool contains(std::string_view key) const { return find(key) != end(); }
    // Adds the pair unless the key is there already; true when it was added.
    bool emplace(std::string key, std::string value) {
        if (contains(key))
            return false;
        entries_.emplace_back(std::move(key), std::move(value));
        return true;
    }
    std::string& operator[](const std::string& key) {
        for (auto& e : entries_)
            if (e.first == key)
                return e.second;
        return entries_.emplace_back(key, std::string()).second;
    }

    bool operator==(const StringMap&) const = default;

private:
    std::vector<value_type> entries_;
};

// A map is a JSON object of strings.
inline void to_json(nlohmann::ordered_json& j, const StringMap& map) {
    j = nlohmann::ordered_json::object();
    for (const auto& [k, v] : map) j[k] = v;
}

namespace record {

inline void Put(nlohmann::ordered_json& j, const char* key, float value) {
    j[key] = Tovren::TextValues::FloatJson(value);
}
inline void Put(nlohmann::ordered_json& j, const char* key, const StringMap& value) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [k, v] : value) object[k] = v;
    j[key] = std::move(object);
}
template <class V>
void Put(nlohmann::ordered_json& j, const char* key, const V& value) {
    j[key] = value;
}
template <class V>
void Put(nlohmann::ordered_json& j, const char* key, const std::vector<V>& value) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& v : value) array.push_back(nlohmann::ordered_json(v));
    j[key] = std::move(array);
}
template <class V>
void Put(nlohmann::ordered_json& j, const char* key, const std::optional<V>& value) {
    if (value)
        Put(j, key, *value);
    else
        j[key] = nullptr;
}

// Reading one value (the key is known to be present). Declared first so that each reader finds
// every other one, whatever order they are defined in.
void Read(const nlohmann::json& v, StringMap& out);
void Read(const nlohmann::json& v, std::string& out);
void Read(const nlohmann::json& v, bool& out);
template <class V>
requires std::is_arithmetic_v<V>
void Read(const nlohmann::json& v, V& out);
template <class V>
requires std::is_class_v<V>
void Read(const nlohmann::json& v, V& out);
template <class V>
void Read(const nlohmann::json& v, std::vector<V>& out);
template <class V>
void Read(const nlohmann::json& v, std::optional<V>& out);

inline void Read(const nlohmann::json& v, StringMap& out) {
    if (!v.is_object())
        throw std::invalid_argument("expected an object, got " + std::string(v.type_name()));
    out.clear();
    for (const auto& [k, item] : v.items()) {
        if (!item.is_string())
            throw std::invalid_argument("value of \"" + k + "\" must be a string, got " +
                                        std::string(item.type_name()));
        out[k] = item.get<std::string>();
    }
}
template <class V>
void Read(const nlohmann::json& v, std::vector<V>& out) {
    if (!v.is_array())
        throw std::invalid_argument("expected an array, got " + std::string(v.type_name()));
    out.clear();
    for (const auto& item : v) {
        V element{};
        Read(item, element);
        out.push_back(std::move(element));
    }
}
template <class V>
void Read(const nlohmann::json& v, std::optional<V>& out) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    V value{};
    Read(v, value);
    out = std::move(value);
}
inline void Read(const nlohmann::json& v, std::string& out) {
    if (!v.is_string())
        throw std::invalid_argument("expected a string, got " + std::string(v.type_name()));
    out = v.get<std::string>();
}
inline void Read(const nlohmann::json& v, bool& out) {
    if (!v.is_boolean())
        throw std::invalid_argument("expected true or false, got " + std::string(v.type_name()));
    out = v.get<bool>();
}
template <class V>
requires std::is_arithmetic_v<V>
void Read(const nlohmann::json& v, V& out) {
    if (!v.is_number())
        throw std::invalid_argument("expected a number, got " + std::string(v.type_name()));
    if constexpr (std::is_integral_v<V>) {
        if (!v.is_number_integer())
            throw std::invalid_argument("expected a whole number, got " + v.dump());
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<V>::max()))
                throw std::invalid_argument("number out of range: " + v.dump());
        } else {
            auto s = v.get<std::int64_t>();
            if (s < static_cast<std::int64_t>(std::numeric_limits<V>::min()) ||
                s > static_cast<std::int64_t>(std::numeric_limits<V>::max()))
                throw std::invalid_argument("number out of range: " + v.dump());
        }
    }
    out = v.get<V>();
}
// Nested records read through their own from_json.
template <class V>
requires std::is_class_v<V>
void Read(const nlohmann::json& v, V& out) {
    from_json(v, out);
}

template <class V>
void Get(const nlohmann::json& j, const char* record, const char* key, V& out) {
    auto it = j.find(key);
    if (it == j.end())
        return;
    try {
        Read(*it, out);
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string(record) + "." + key + ": " + e.what());
    }
}

inline void RequireObject(const nlohmann::json& j, const char* record) {
    if (!j.is_object())
        throw std::invalid_argument(std::string(record) + ": expected a JSON object, got " +
                                    std::string(j.type_name()));
}

// Both directions of a record declared with TOVREN_RECORD, from its one field list.
template <class R>
void WriteFields(nlohmann::ordered_json& j, const R& r) {
    j = nlohmann::ordered_json::object();
    R::Fields(r, [&j](const char* key, const auto& value) { Put(j, key, value); });
}
template <class R>
void ReadFields(const nlohmann::json& j, R& r) {
    RequireObject(j, R::recordName);
    R::Fields(r, [&j](const char* key, auto& value) { Get(j, R::recordName, key, value); });
}

}  // namespace record

// Declares a record's fields once, inside the struct after the members: the list gives the JSON
// keys and their order, and both JSON directions, the contract check against the server's
// schemas and the sample values all walk it through Fields(record, visit), which calls
// visit("key", record.key) for each field in turn.
#define TOVREN_RECORD_FIELD(field) visit(#field, r.field);
#define TOVREN_RECORD(Type, ...)                                                    \
    static constexpr const char* recordName = #Type;                                \
    template <class Self, class Visit>                                              \
    static void Fields(Self& r, Visit&& visit) {                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TOVREN_RECORD_FIELD, __VA_ARGS__)) \
    }                                                                               \
    friend void to_json(nlohmann::ordered_json& j, const Type& r) {                 \
        record::WriteFields(j, r);                                                  \
    }                                                                               \
    friend void from_json(const nlohmann::json& j, Type& r) {                       \
        record::ReadFields(j, r);                                                   \
    }

// The compact JSON text of any record.
template <class R>
std::string ToJsonText(const R& r) {
    return nlohmann::ordered_json(r).dump();
}

}  // namespace com::tovren::sdk::message
