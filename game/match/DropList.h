#pragma once
// Drop lists, "T:F,T:F,...": each drop lets the hero go on floor F (0 = the bottom, in the
// tower's list at that moment) of tower T (0 = his own). The simulator, the screenshot player, the
// level tools and the solutions file all read and write them here, so a list means one thing and
// a bad one is refused in the same words everywhere.

#include <string>
#include <string_view>
#include <vector>

namespace DropList {

struct Drop {
    int tower = 0;  // the level's towers in child order; 0 is the hero's
    int floor = 0;  // 0 is the bottom, in the tower's floor list at the moment of the drop
    bool operator==(const Drop&) const = default;
};

// Empty items are passed over; spaces around a number are allowed. Throws std::invalid_argument
// naming the first item that is not two whole numbers, 0 or more, joined by a colon.
std::vector<Drop> Parse(std::string_view text);

std::string Format(const Drop& drop);
std::string Format(const std::vector<Drop>& drops);

}  // namespace DropList
