#pragma once
// Worker processes for the level tools: the simulator keeps one world per process, so levels and
// screens are played side by side in forked children rather than threads.

#include <functional>
#include <string>
#include <vector>

namespace ModelTools {

// How many worker processes the tools keep busy: OMP_NUM_THREADS when set, else the cores this
// process may use.
int Jobs();

// job(0) .. job(n - 1) in up to `jobs` child processes, the answers in order; a job that throws
// answers "error: ...". With `jobs` 1 everything runs here.
std::vector<std::string> InParallel(int n, int jobs, const std::function<std::string(int)>& job);

}  // namespace ModelTools
