#include "TovrenSdk/UserInfo.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "TovrenSdk/TextValues.h"

namespace com::tovren::sdk::message {

namespace {

template <class F>
bool ParseFloating(const std::string& text, F& out) {
    auto trimmed = Tovren::TextValues::Trim(text);
    if (trimmed.empty())
        return false;
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    if (*begin == '+')
        ++begin;
    F value{};
    auto [p, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || p != end)
        return false;
    out = value;
    return true;
}

}  // namespace

const std::string* UserInfo::Find(const std::string& key) const {
    if (!properties)
        return nullptr;
    auto it = properties->find(key);
    return it == properties->end() ? nullptr : &it->second;
}

int32_t UserInfo::GetIntProperty(const std::string& key, int32_t def) const {
    const std::string* text = Find(key);
    if (!text)
        return def;
    auto trimmed = Tovren::TextValues::Trim(*text);
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    if (begin != end && *begin == '+')
        ++begin;
    int32_t value = 0;
    auto [p, ec] = std::from_chars(begin, end, value);
    return begin != end && ec == std::errc() && p == end ? value : def;
}

float UserInfo::GetFloatProperty(const std::string& key, float def) const {
    const std::string* text = Find(key);
    float value = def;
    return text && ParseFloating(*text, value) ? value : def;
}

double UserInfo::GetDoubleProperty(const std::string& key, double def) const {
    const std::string* text = Find(key);
    double value = def;
    return text && ParseFloating(*text, value) ? value : def;
}

bool UserInfo::GetBooleanProperty(const std::string& key, bool def) const {
    const std::string* text = Find(key);
    if (!text)
        return def;
    auto trimmed = Tovren::TextValues::Trim(*text);
    if (Tovren::TextValues::EqualsIgnoreCase(trimmed, "true"))
        return true;
    if (Tovren::TextValues::EqualsIgnoreCase(trimmed, "false"))
        return false;
    return def;
}

std::string UserInfo::GetProperty(const std::string& key, const std::string& def) const {
    const std::string* text = Find(key);
    return text ? *text : def;
}

void to_json(nlohmann::ordered_json& j, const UserInfo& r) {
    j = nlohmann::ordered_json::object();
    record::Put(j, "id", r.id);
    record::Put(j, "rank", r.rank);
    record::Put(j, "country", r.country);
    record::Put(j, "properties", r.properties);
}

void from_json(const nlohmann::json& j, UserInfo& r) {
    record::RequireObject(j, "UserInfo");
    record::Get(j, "UserInfo", "id", r.id);
    record::Get(j, "UserInfo", "rank", r.rank);
    record::Get(j, "UserInfo", "country", r.country);
    record::Get(j, "UserInfo", "properties", r.properties);
}

}  // namespace com::tovren::sdk::message
