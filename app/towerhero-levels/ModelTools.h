#pragma once
// The level tool's commands that work on the rule model: solve, check, generate and the
// cross-check against the simulator.

#include <map>
#include <string>
#include <vector>

namespace ModelTools {

// Runs `command` when it is one of these; returns the exit code, or -1 for another command.
// `args` are the command's own arguments, after the command name.
int Run(const std::string& command, const std::vector<std::string>& args);

}  // namespace ModelTools
