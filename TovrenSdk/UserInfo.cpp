#include "TovrenSdk/UserInfo.h"

#include "TovrenSdk/TextValues.h"

namespace com::tovren::sdk::message {

const std::string* UserInfo::Find(const std::string& key) const {
    if (!properties)
        return nullptr;
    auto it = properties->find(key);
    return it == properties->end() ? nullptr : &it->second;
}

namespace {

// A property's text, spaces around it aside, as T; `def` when it is missing (null) or does
// not read as a T.
template <class T, class Parse>
T ValueOr(const std::string* text, T def, Parse parse) {
    return text ? parse(Tovren::TextValues::Trim(*text)).value_or(def) : def;
}

}  // namespace

int32_t UserInfo::GetIntProperty(const std::string& key, int32_t def) const {
    return ValueOr(Find(key), def, Tovren::TextValues::ParseNumber<int32_t>);
}

float UserInfo::GetFloatProperty(const std::string& key, float def) const {
    return ValueOr(Find(key), def, Tovren::TextValues::ParseNumber<float>);
}

double UserInfo::GetDoubleProperty(const std::string& key, double def) const {
    return ValueOr(Find(key), def, Tovren::TextValues::ParseNumber<double>);
}

bool UserInfo::GetBooleanProperty(const std::string& key, bool def) const {
    return ValueOr(Find(key), def, Tovren::TextValues::ParseBool);
}

std::string UserInfo::GetProperty(const std::string& key, const std::string& def) const {
    const std::string* text = Find(key);
    return text ? *text : def;
}

}  // namespace com::tovren::sdk::message
