/*
 * Gives a vibration's milliseconds by widening the enum's own value: MEDIUM gives 250.
 */
#include "game/economy/Vibration.h"

int64_t Milliseconds(Vibration vibration) {
    return static_cast<int64_t>(vibration);
}
