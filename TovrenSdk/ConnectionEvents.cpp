/*
 * Gives the text of a connection event; a value outside the enumerators, such as one cast from
 * another integer, yields "?" instead of failing.
 */
#include "TovrenSdk/ConnectionEvents.h"

namespace Tovren {

const char* ToString(ConnectionEvents value) {
    switch (value) {
        case ConnectionEvents::Connected:
            return "Connected";
        case ConnectionEvents::Disconnected:
            return "Disconnected";
        case ConnectionEvents::Error:
            return "Error";
    }
    return "?";
}

}  // namespace Tovren
