#pragma once
// The SDK's build settings for a test: the lines of a "tovren-service" text (name=value, one a
// line, over the defaults) read by the real loader and put in place whole, as start-up does; a
// line the loader refuses fails the test.

#include <gtest/gtest.h>

#include <string_view>

#include "TovrenSdk/TovrenConfig.h"

inline void ConfigureSdk(std::string_view lines) {
    auto loaded = Tovren::TovrenConfig::Load(lines, "test settings");
    ASSERT_FALSE(loaded.error) << *loaded.error;
    Tovren::TovrenConfig::CONFIG = std::move(loaded.config);
}
