// towerhero-sim --profile: the frame times come out ordered and measured, and measuring them
// changes nothing about the run.

#include <gtest/gtest.h>

#include "app/towerhero-sim/Simulator.h"

TEST(SimulatorProfile, FrameTimesAreReportedAndTheRunIsTheSame) {
    SimOptions options;
    options.levelFile = std::string(TH_LEVELS_SOURCE_DIR) + "/assets/Resources/Prefab/Level/Level 003.json";
    options.drops = ParseDrops("1:0,1:1,2:0,2:1");
    SimResult plain = Simulate(options);
    options.profile = true;
    SimResult profiled = Simulate(options);

    ASSERT_TRUE(profiled.frameUs.has_value());
    EXPECT_FALSE(plain.frameUs.has_value());
    EXPECT_GT(profiled.frameUs->p50, 0.0);
    EXPECT_LE(profiled.frameUs->p50, profiled.frameUs->p99);
    EXPECT_LE(profiled.frameUs->p99, profiled.frameUs->max);
    EXPECT_NE(profiled.Json().find("\"frameUs\":{\"p50\":"), std::string::npos);
    profiled.frameUs.reset();
    EXPECT_EQ(profiled.Json(), plain.Json()) << "profiling must not change the outcome";
}
