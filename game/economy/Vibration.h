#pragma once
// Vibration lengths the game uses, in milliseconds.

#include <cstdint>

enum class Vibration : int32_t {
    SHORT = 100,
    MEDIUM = 250,
    LONG = 500,
    VERY_LONG = 1000,
};

// The length of a vibration in milliseconds, as the vibrator takes it.
int64_t Milliseconds(Vibration vibration);
