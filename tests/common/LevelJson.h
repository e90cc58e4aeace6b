#pragma once
// Level JSON as a designer writes it, for tests that build small levels: the hero's tower of
// empty floors first, then the towers a test gives.

#include <string>

namespace level_json {

// The hero's tower (`heroFloors` empty floors) followed by `towers` (JSON objects separated by
// commas); `extra` is spliced in after playerHP (", \"canDestroy\": false", say).
inline std::string Level(int heroHp, const std::string& towers, const std::string& extra = "",
                         int heroFloors = 1) {
    std::string floors;
    for (int i = 0; i < heroFloors; ++i) floors += i ? ", {}" : "{}";
    return R"({"playerHP": )" + std::to_string(heroHp) + extra +
           R"(, "towers": [ {"player": true, "floorsList": [ )" + floors + " ]}, " + towers + "]}";
}

// An enemy tower holding `floors` (JSON objects separated by commas).
inline std::string Tower(const std::string& floors) {
    return R"({"floorsList": [ )" + floors + " ]}";
}

}  // namespace level_json
