/*
 * Turns the player's record into JSON text and lays such text back over a record. Writing fills an
 * ordered document member by member and dumps it. Reading parses the whole text first, then takes
 * each known member by itself through small readers that touch their target only on success, so
 * one bad member costs only its own field. Text that cannot be used as a whole throws, while bad
 * members are gathered as lines and returned for the caller to deal with.
 */
#include "game/economy/UserData.h"

#include <nlohmann/json.hpp>

#include "platform/JsonInput.h"
#include "platform/JsonNumbers.h"

namespace {

using nlohmann::json;

// The record is two levels deep; anything much deeper is not a record of ours.
constexpr std::size_t kMaxDepth = 16;

std::string Shown(const json& value) {
    return JsonInput::Excerpt(value, 80);
}

// Leaves out untouched on failure, which lets callers pass a live field directly.
bool ReadInt(const json& value, int32_t& out) {
    auto v = JsonNumbers::WholeInt32(value);
    if (v)
        out = *v;
    return v.has_value();
}

bool ReadList(const json& value, std::vector<int32_t>& out) {
    if (!value.is_array())
        return false;
    // Filled aside and moved over only when complete: with [3, "x", 5] the second entry fails and
    // the field keeps its old list, not a lone 3. An empty array succeeds and empties the field.
    std::vector<int32_t> list;
    list.reserve(value.size());
    for (auto& entry : value) {
        int32_t v = 0;
        if (!ReadInt(entry, v))
            return false;
        list.push_back(v);
    }
    out = std::move(list);
    return true;
}

}  // namespace

std::string UserData::ToJson() const {
    // Keeps members in the order they are assigned, where plain json would sort them by name, so
    // moving a line below changes the written text.
    nlohmann::ordered_json out;
    out["coin"] = coin;
    out["gem"] = gem;
    out["currentLevel"] = currentLevel;
    out["currentHeadItemsID"] = currentHeadItemsID;
    out["currentSkinItemsID"] = currentSkinItemsID;
    out["currentWeaponItemsID"] = currentWeaponItemsID;
    out["skinEquip"] = skinEquip.value_or("");
    out["unlockedHeadItemsID"] = unlockedHeadItemsID;
    out["unlockedSkinItemsID"] = unlockedSkinItemsID;
    out["unlockedWeaponItemsID"] = unlockedWeaponItemsID;
    out["unlockChallengeID"] = unlockChallengeID;
    out["isRemoveAds"] = isRemoveAds;
    // A skin name is only ever set from our own sprite names; should one hold broken UTF-8 the
    // save still goes through, with the bad bytes replaced, rather than failing every save.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<std::string> UserData::FromJsonOverwrite(std::string_view text) {
    json doc;
    try {
        doc = JsonInput::Parse(text, kMaxDepth);
    } catch (const JsonInput::Error& e) {
        throw UserDataFormatError("not valid JSON: " + (e.path().empty() ? "" : e.path() + ": ") + e.what());
    }
    // The last point that can reject the whole text; it must stay ahead of the first field
    // written, or a throw would leave the record half overlaid.
    if (!doc.is_object())
        throw UserDataFormatError("not a JSON object but " + std::string(doc.type_name()));

    std::vector<std::string> problems;
    auto bad = [&](const std::string& key, const json& value, const char* expected) {
        problems.push_back("member \"" + key + "\" has the value " + Shown(value) + ", expected " + expected);
    };
    auto integer = [&](const char* key, int32_t& field) {
        auto it = doc.find(key);
        // A missing key stops at the first test, so it is neither read nor reported.
        if (it != doc.end() && !ReadInt(*it, field))
            bad(key, *it, "a 32-bit integer");
    };
    auto list = [&](const char* key, std::vector<int32_t>& field) {
        auto it = doc.find(key);
        if (it != doc.end() && !ReadList(*it, field))
            bad(key, *it, "a list of 32-bit integers");
    };

    integer("coin", coin);
    integer("gem", gem);
    integer("currentLevel", currentLevel);
    integer("currentHeadItemsID", currentHeadItemsID);
    integer("currentSkinItemsID", currentSkinItemsID);
    integer("currentWeaponItemsID", currentWeaponItemsID);
    if (auto it = doc.find("skinEquip"); it != doc.end()) {
        if (it->is_string())
            skinEquip = it->get<std::string>();
        else if (it->is_null())
            skinEquip.reset();
        else
            bad("skinEquip", *it, "a string");
    }
    list("unlockedHeadItemsID", unlockedHeadItemsID);
    list("unlockedSkinItemsID", unlockedSkinItemsID);
    list("unlockedWeaponItemsID", unlockedWeaponItemsID);
    list("unlockChallengeID", unlockChallengeID);
    if (auto it = doc.find("isRemoveAds"); it != doc.end()) {
        // Numbers are not taken as flags: a 1 is reported and the field keeps its value.
        if (it->is_boolean())
            isRemoveAds = it->get<bool>();
        else
            bad("isRemoveAds", *it, "true or false");
    }
    return problems;
}
