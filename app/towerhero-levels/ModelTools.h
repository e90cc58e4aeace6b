#pragma once
// The level tool's commands that work on the rule model: solve, check, generate and the
// cross-check against the simulator.

#include <map>
#include <string>
#include <vector>

#include "app/towerhero-levels/Workers.h"
#include "levelrules/LevelCheck.h"
#include "levelrules/LevelTools.h"
#include "levelrules/RuleModel.h"

namespace ModelTools {

// What the simulator makes of a drop list on each screen: "win", or the first other result
// ("lose", "timeout", "unreachable T:F", "refused: ...") with the screen, "... at WxH". The screens
// are played side by side with `jobs` above 1.
std::string Replay(const std::string& file, const std::vector<RuleModel::Drop>& drops,
                   const std::vector<LevelTools::ScreenSize>& screens, int jobs = 1);

// The same verdict in the same words from the model, with its view of each screen.
using LevelCheck::ModelSays;

// One row of `check`'s table per level: the simulator's and the model's verdict on its known
// list (or the model's own) on every screen, the shortest list and the difficulty figures.
struct CheckRow {
    bool ok = false;
    std::string text;
};
std::vector<CheckRow> CheckLevels(const std::vector<std::string>& files,
                                  const std::map<std::string, std::string>& solutions,
                                  const std::vector<LevelTools::ScreenSize>& screens, int jobs);

// levels/solutions.json of the repository the shipped levels come from: where the commands read
// and write the known drop lists unless --solutions names another file.
std::string DefaultSolutionsFile();

// solve's exit code when its search stopped at a bound (drops, positions, memory or work) before
// it found a list or proved there is none; 1 is a proof that no list wins, 2 bad input.
inline constexpr int kNoAnswerWithinBound = 3;

// Runs `command` when it is one of these; returns the exit code, or -1 for another command.
// `args` are the command's own arguments, after the command name.
int Run(const std::string& command, const std::vector<std::string>& args);

}  // namespace ModelTools
