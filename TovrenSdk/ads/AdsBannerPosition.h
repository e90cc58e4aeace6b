#pragma once
// Where a banner shows. The values are those the game and the adapters exchange.

#include <cstdint>

namespace Tovren {

enum class AdsBannerPosition : int32_t {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6,
};

// "Top", "Bottom", ...; the number for a value outside the enumeration.
const char* ToString(AdsBannerPosition position);

}  // namespace Tovren
