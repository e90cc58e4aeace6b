// The shop's weapon catalogue: a list the shop can sell from, or std::runtime_error naming the
// file, the entry and the field in one short line.
#include <stdexcept>

#include "fuzz/FuzzTarget.h"
#include "game/economy/ShopCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    try {
        auto items = ShopCatalogue::Parse(std::string(fuzz::Text(data, size)), "weapons.json");
        fuzz::Require(!items.empty() && items.front().img == "default", "the default skin comes first");
        for (const auto& item : items) fuzz::Require(item.price >= 0, "no price is negative");
    } catch (const std::runtime_error& e) {
        fuzz::Require(std::string_view(e.what()).size() < fuzz::kMaxLogMessage, "the error is short");
    }
    return 0;
}
