#include "TovrenSdk/UserInfo.h"

#include "TovrenSdk/TextValues.h"

namespace com::tovren::sdk::message {

// Null means either no property map or no such key. The pointer refers into the map, so it must
// not be kept across a change to properties.
const std::string* UserInfo::Find(const std::string& key) const {
    if (!properties)
        return nullptr;
    auto it = properties->find(key);
    return it == properties->end() ? nullptr : &it->second;
}

namespace {

// A property's text, spaces around it aside, as T; `def` when it is missing (null) or does
// not read as a T. The parsers are called through lambdas, not passed by address: for a
// template instantiated in another file whose address alone is taken here, the WebAssembly
// compiler records no signature, and the browser build's linker puts a trap in its place.
template <class T, class Parse>
T ValueOr(const std::string* text, T def, Parse parse) {
    // For an int32_t, " 12 " gives 12, while "12.5" and an empty text give def.
    return text ? parse(Tovren::TextValues::Trim(*text)).value_or(def) : def;
}

}  // namespace

int32_t UserInfo::GetIntProperty(const std::string& key, int32_t def) const {
    return ValueOr(Find(key), def,
                   [](std::string_view t) { return Tovren::TextValues::ParseNumber<int32_t>(t); });
}

float UserInfo::GetFloatProperty(const std::string& key, float def) const {
    return ValueOr(Find(key), def,
                   [](std::string_view t) { return Tovren::TextValues::ParseNumber<float>(t); });
}

double UserInfo::GetDoubleProperty(const std::string& key, double def) const {
    return ValueOr(Find(key), def,
                   [](std::string_view t) { return Tovren::TextValues::ParseNumber<double>(t); });
}

bool UserInfo::GetBooleanProperty(const std::string& key, bool def) const {
    return ValueOr(Find(key), def, Tovren::TextValues::ParseBool);
}

std::string UserInfo::GetProperty(const std::string& key, const std::string& def) const {
    const std::string* text = Find(key);
    // The text is returned as stored, with its surrounding spaces, unlike in the typed getters.
    return text ? *text : def;
}

}  // namespace com::tovren::sdk::message
