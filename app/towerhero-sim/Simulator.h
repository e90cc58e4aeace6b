#pragma once
// Plays one level headless and deterministically from a list of drops, the way a finger would,
// and reports how it ended. Used by the command-line tool, the tests and the level tools.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/match/DropList.h"

using SimDrop = DropList::Drop;

struct SimOptions {
    std::optional<std::string> levelFile;  // the only level in the list
    std::optional<int> index;              // or the index of a shipped level
    // With `index`: the game server's base URL ("http://host:port"); its level set for `appId`
    // is played as the game plays it at start (content/LevelSet.h), shipped levels as fallback.
    std::optional<std::string> server;
    std::optional<int> appId;  // the build's app id when none is given
    std::vector<SimDrop> drops;
    uint64_t seed = 1;
    std::string dataDir;  // a fresh temporary folder when empty
    double maxSeconds = 120.0;
    // The phone's screen: a drop is made only on what it shows below the interface.
    int screenWidth = 1080, screenHeight = 1920;
    // False drops wherever the list says, seen or not: for comparing with a model of the rules
    // that knows no screen.
    bool onScreen = true;
    // Measure the logic time of every frame (world.Step()) on the wall clock.
    bool profile = false;
};

struct SimDropResult {
    std::string target;  // "T:F"
    float strengthAfter = 0;
};

struct SimResult {
    std::string result;  // "win", "lose", "timeout" or "unreachable"
    std::string scene;   // the scene that ended the level, or the active one on a timeout
    float heroStrength = 0;
    double gameTime = 0;
    int coins = 0;
    std::vector<SimDropResult> drops;
    // When unreachable: the drop ("T:F") a player could not make, and why.
    std::string unreachable, why;
    // With SimOptions::profile: logic time per frame over the run, in microseconds.
    struct FrameTimes {
        double p50 = 0, p99 = 0, max = 0;
    };
    std::optional<FrameTimes> frameUs;
    std::string Json() const;
};

// Bad input: an unreadable or invalid level, a drop naming what does not exist.
class SimInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// DropList::Parse, its refusal as bad input.
std::vector<SimDrop> ParseDrops(const std::string& text);
// "WxH" to a width and a height, each 1 to 8192; SimInputError otherwise.
std::pair<int, int> ParseScreen(const std::string& text);
SimResult Simulate(const SimOptions& options);
