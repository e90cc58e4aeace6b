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

// AddressSanitizer reserves terabytes of address space for its shadow at start, so a tool of
// the sanitizer build cannot run under a virtual memory bound at all: there the bound is
// left out, and the release build's run of the same test keeps it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBoundsVirtualMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kBoundsVirtualMemory = false;
#else
inline constexpr bool kBoundsVirtualMemory = true;
#endif
#else
inline constexpr bool kBoundsVirtualMemory = true;
#endif

// `command` under a 60 s bound (exit 124 past it) and, for a bound on memory, `ulimitKb` of
// virtual memory when not zero.
inline Ran Execute(const std::string& command, long ulimitKb = 0) {
    Ran run;
    const bool bounded = ulimitKb && kBoundsVirtualMemory;
    std::string limited =
        (bounded ? "ulimit -v " + std::to_string(ulimitKb) + "; " : std::string()) + "timeout 60 " + command;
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
