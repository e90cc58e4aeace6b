// Drop lists as the tools and the solutions file give them. Only std::invalid_argument may come
// out, and a list that reads writes back to a text that reads to the same list.
#include <stdexcept>

#include "fuzz/FuzzTarget.h"
#include "game/match/DropList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    std::vector<DropList::Drop> drops;
    try {
        drops = DropList::Parse(fuzz::Text(data, size));
    } catch (const std::invalid_argument&) {
        return 0;
    }
    for (const DropList::Drop& d : drops)
        fuzz::Require(d.tower >= 0 && d.floor >= 0, "a drop names no negative place");
    fuzz::Require(DropList::Parse(DropList::Format(drops)) == drops, "a written list reads back the same");
    return 0;
}
