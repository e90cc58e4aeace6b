/*
 * Turns a banner position into its enumerator's name, as static text that the caller must not
 * free.
 */
#include "TovrenSdk/ads/AdsBannerPosition.h"

namespace Tovren {

const char* ToString(AdsBannerPosition position) {
    switch (position) {
        case AdsBannerPosition::Top:
            return "Top";
        case AdsBannerPosition::Bottom:
            return "Bottom";
        case AdsBannerPosition::TopLeft:
            return "TopLeft";
        case AdsBannerPosition::TopRight:
            return "TopRight";
        case AdsBannerPosition::BottomLeft:
            return "BottomLeft";
        case AdsBannerPosition::BottomRight:
            return "BottomRight";
        case AdsBannerPosition::Center:
            return "Center";
    }
    // Reached by a number outside 0 to 6 cast to the enum, such as 7.
    return "Unknown";
}

}  // namespace Tovren
