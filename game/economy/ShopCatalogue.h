#pragma once
// The shop's weapon catalogue, a data file ("Shop/weapons.json" under the resources):
//
//     { "weaponItem": [ { "img": "default", "price": 0, "gem": false, "isPurchased": true }, ... ] }
//
// one entry per weapon skin, in shop order (the position is the item's index in the player
// data), the first being "default", the bare-handed hero every player starts with. "img" names a hero skin;
// "gem" prices it in gems instead of coins; "isPurchased" marks an item every player owns. A bad file is
// refused whole, naming the file, the entry and the field, so that no player ever buys from a half-read list.

#include <string>
#include <vector>

#include "game/economy/ShopController.h"

namespace ShopCatalogue {

inline constexpr const char* kResource = "Shop/weapons.json";

// Throws std::runtime_error naming `file`, the entry and the field.
std::vector<ShopController::ShopItem> Parse(const std::string& text, const std::string& file);
// The packaged catalogue; an error is logged and the shop is left empty.
std::vector<ShopController::ShopItem> LoadWeapons();

}  // namespace ShopCatalogue
