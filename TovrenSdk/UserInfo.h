#pragma once
// One player's profile as the game server returns it. Property values travel as text; the
// getters read them as the type asked for and fall back to the default when the key is missing,
// there is no map, or the text does not read as that type.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TovrenSdk/message/RecordJson.h"

namespace com::tovren::sdk::message {

struct UserInfo {
    std::optional<std::string> id;
    int32_t rank = 0;
    std::optional<std::string> country;
    std::optional<StringMap> properties;

    // A decimal integer ("+7", "-3"); 32-bit range.
    int32_t GetIntProperty(const std::string& key, int32_t def) const;
    // Decimal numbers in the invariant form ("1.5", "-2e3").
    float GetFloatProperty(const std::string& key, float def) const;
    double GetDoubleProperty(const std::string& key, double def) const;
    // "true" or "false" in any letter case.
    bool GetBooleanProperty(const std::string& key, bool def) const;
    std::string GetProperty(const std::string& key, const std::string& def) const;

    bool operator==(const UserInfo&) const = default;

    TOVREN_RECORD(UserInfo, id, rank, country, properties)

private:
    const std::string* Find(const std::string& key) const;
};

}  // namespace com::tovren::sdk::message
