#pragma once
// The level tool's commands that work on the rule model: solve, check, generate and the
// cross-check against the simulator.

#include <map>
#include <string>
#include <vector>

#include "app/towerhero-levels/LevelTools.h"
#include "app/towerhero-levels/RuleModel.h"

namespace ModelTools {

// What the simulator makes of a drop list on each screen: "win", or the first other result
// ("lose", "timeout", "unreachable T:F", "refused: ...") with the screen, "... at WxH".
std::string Replay(const std::string& file, const std::vector<RuleModel::Drop>& drops,
                   const std::vector<LevelTools::ScreenSize>& screens);

// The same verdict in the same words from the model, with its view of each screen.
std::string ModelSays(const LevelDefinition& definition, const std::vector<RuleModel::Drop>& drops,
                      const std::vector<LevelTools::ScreenSize>& screens);

// Runs `command` when it is one of these; returns the exit code, or -1 for another command.
// `args` are the command's own arguments, after the command name.
int Run(const std::string& command, const std::vector<std::string>& args);

}  // namespace ModelTools
