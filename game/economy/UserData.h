#pragma once
// The player's record as it is kept in "player.txt": balances, equipped items and owned items.
// The JSON form is one compact object with every member, in the order of the fields below, so
// that files written by any version of the game look the same. Reading overlays a record:
// members are matched by name, unknown members are ignored and missing ones keep their value.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct UserData {
    int32_t coin = 0;
    int32_t gem = 0;
    int32_t currentLevel = 0;
    int32_t currentHeadItemsID = 0;
    int32_t currentSkinItemsID = 0;
    int32_t currentWeaponItemsID = 0;
    std::optional<std::string> skinEquip;  // absent until a skin is equipped; written as ""
    std::vector<int32_t> unlockedHeadItemsID;
    std::vector<int32_t> unlockedSkinItemsID;
    std::vector<int32_t> unlockedWeaponItemsID;
    std::vector<int32_t> unlockChallengeID;
    bool isRemoveAds = false;

    std::string ToJson() const;

    // Overlays the members of `json` onto this record. A text that is not one JSON object
    // throws UserDataFormatError and leaves the record as it was. A whole number written as a
    // float (250.0) is that number. A member of the wrong type (a string where a number belongs,
    // a fraction, a number outside 32 bits) is skipped, so the field keeps its value, and is
    // reported in the returned list, one line per member naming it and its value.
    std::vector<std::string> FromJsonOverwrite(std::string_view json);
};

class UserDataFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
