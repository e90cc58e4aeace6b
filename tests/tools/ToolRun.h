#pragma once
// Running a built executable from a test as a person would from a shell, bounded in time.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace toolrun {

struct Ran {
    int exitCode = -1;   // -1: ended by a signal
    std::string output;  // stdout, then stderr when the command asks for it
};

// `command` under a 60 s bound (exit 124 past it) and, for a bound on memory, `ulimitKb` of
// virtual memory when not zero.
inline Ran Execute(const std::string& command, long ulimitKb = 0) {
    Ran run;
    std::string limited =
        (ulimitKb ? "ulimit -v " + std::to_string(ulimitKb) + "; " : std::string()) + "timeout 60 " + command;
    FILE* out = popen(limited.c_str(), "r");
    if (!out)
        return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) run.output.append(buffer, n);
    int status = pclose(out);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The quoted path of one of the built executables.
inline std::string Tool(const std::string& name) {
    return "'" + std::string(TH_TOOLS_DIR) + "/" + name + "'";
}

}  // namespace toolrun
