/*
 * Turns the catalogue text into the shop's item list. Parse checks the size, reads the JSON,
 * checks the list, then takes the entries in order, carrying a set of the skins met so far to
 * catch a repeat. A failed check throws through Fail, so the caller gets the whole list or an
 * exception. LoadWeapons hands the packaged text to Parse and turns a failure into a log line and
 * an empty list.
 */
#include "game/economy/ShopCatalogue.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "game/match/PlayerController.h"
#include "platform/Debug.h"
#include "platform/JsonInput.h"
#include "platform/Resources.h"

namespace ShopCatalogue {

namespace {

using nlohmann::json;

constexpr size_t kMaxBytes = 256 * 1024;
constexpr size_t kMaxEntries = 500;
constexpr int kMaxDepth = 4;
constexpr const char* kDefaultSkin = "default";

// Callers rely on this not returning: the code after a failed check uses the very value the check
// was for. A message ends like "weaponItem[3].price: missing or not a whole number", after the
// file name.
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
    throw std::runtime_error(file + ": " + where + ": " + what);
}

std::string EntryName(size_t i) {
    return "weaponItem[" + std::to_string(i) + "]";
}

// An absent flag is false, but one present with another type, such as 1 or "true", refuses the
// file.
bool Flag(const json& entry, const char* key, const std::string& file, const std::string& where) {
    auto it = entry.find(key);
    if (it == entry.end())
        return false;
    if (!it->is_boolean())
        Fail(file, where + "." + key, "must be true or false");
    return it->get<bool>();
}

// One entry; `seen` holds the skins of the entries before it, since a skin is sold once.
ShopController::ShopItem ParseEntry(const json& entry, const std::string& where, const std::string& file,
                                    std::set<std::string>& seen) {
    // Tested first so that the message names the entry itself; find on a number or a list would
    // merely report a missing img.
    if (!entry.is_object())
        Fail(file, where, "not an object");
    ShopController::ShopItem item;
    auto img = entry.find("img");
    if (img == entry.end() || !img->is_string() || img->get<std::string>().empty())
        Fail(file, where + ".img", "missing or not a skin name");
    item.img = img->get<std::string>();
    if (PlayerController::FamilyOf(item.img) < 0)
        Fail(file, where + ".img", "\"" + item.img.substr(0, 40) + "\" is not a hero skin");
    if (!seen.insert(item.img).second)
        Fail(file, where + ".img", "\"" + item.img + "\" is already sold by an earlier entry");
    auto price = entry.find("price");
    // A price written as 150.0 is a float to the JSON library and is refused too.
    if (price == entry.end() || !price->is_number_integer())
        Fail(file, where + ".price", "missing or not a whole number");
    // Read as 64 bits so that 3000000000 reaches the range test unchanged and is refused, instead
    // of being cut to 32 bits first.
    const auto value = price->get<int64_t>();
    if (value < 0 || value > std::numeric_limits<int32_t>::max())
        Fail(file, where + ".price",
             "must be from 0 to " + std::to_string(std::numeric_limits<int32_t>::max()));
    item.price = static_cast<int32_t>(value);
    item.gem = Flag(entry, "gem", file, where);
    item.isPurchased = Flag(entry, "isPurchased", file, where);
    return item;
}

}  // namespace

std::vector<ShopController::ShopItem> Parse(const std::string& text, const std::string& file) {
    if (text.size() > kMaxBytes)
        Fail(file, "file", "larger than " + std::to_string(kMaxBytes) + " bytes");
    json root;
    try {
        root = JsonInput::Parse(text, kMaxDepth);
    } catch (const JsonInput::Error& e) {
        Fail(file, e.path().empty() ? "file" : e.path(), std::string("not readable JSON (") + e.what() + ")");
    }
    // contains must come before root["weaponItem"], which on a non-const object adds a null member
    // for an absent key.
    if (!root.is_object() || !root.contains("weaponItem") || !root["weaponItem"].is_array())
        Fail(file, "weaponItem", "missing or not a list");
    const json& list = root["weaponItem"];
    // This also keeps items.front() valid further down.
    if (list.empty())
        Fail(file, "weaponItem", "empty; the shop needs at least the default skin");
    if (list.size() > kMaxEntries)
        Fail(file, "weaponItem", "more than " + std::to_string(kMaxEntries) + " entries");

    std::vector<ShopController::ShopItem> items;
    std::set<std::string> seen;
    for (size_t i = 0; i < list.size(); ++i) items.push_back(ParseEntry(list[i], EntryName(i), file, seen));
    // A new player has item 0 chosen and wears the bare-handed hero: the two must be one skin, or
    // the shop shows him holding a weapon he neither owns nor wears.
    if (items.front().img != kDefaultSkin)
        Fail(file, EntryName(0) + ".img",
             "\"" + items.front().img + "\" comes first; the first entry must be the default skin, \"" +
                 kDefaultSkin + "\"");
    return items;
}

std::vector<ShopController::ShopItem> LoadWeapons() {
    auto text = Resources::LoadText(kResource);
    const std::string file = Resources::ResourcesDir() + "/" + kResource;
    if (!text) {
        Debug::LogError("Shop: " + file + " not found; the shop is empty");
        return {};
    }
    // Any standard exception ends here, including one thrown by the JSON library itself.
    try {
        return Parse(*text, file);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Shop: ") + e.what() + "; the shop is empty");
        return {};
    }
}

}  // namespace ShopCatalogue
