#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Debug.h"

int main(int argc, char** argv) {
    // The game follows the machine's locale, and tests expect English: a machine set up in
    // another language must not change what they read (nor what the games they start show).
    // The tests of the locale rule set these variables themselves.
    setenv("LANGUAGE", "en", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
