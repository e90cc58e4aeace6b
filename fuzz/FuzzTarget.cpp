/*
 * Turns an oversized log message or a broken contract into an abort, so the run stops at the
 * offending input, and names scratch folders.
 */
#include "fuzz/FuzzTarget.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fuzz {
namespace {

class BoundedSink : public LogSink {
public:
    void Write(const LogEntry& entry) override {
        if (entry.message.size() > kMaxLogMessage) {
            std::fprintf(stderr, "log message of %zu bytes: %.200s...\n", entry.message.size(),
                         entry.message.c_str());
            std::abort();
        }
    }
};

}  // namespace

void QuietLog() {
    // The static's initialiser runs once per process, so calling this for every input replaces the
    // sinks only the first time.
    static std::shared_ptr<LogSink> sink = [] {
        auto s = std::make_shared<BoundedSink>();
        Debug::ClearSinks();
        Debug::AddSink(s);
        return s;
    }();
}

void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "contract broken: %s\n", what);
        std::abort();
    }
}

std::string ScratchDir(std::string_view name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    // Only the path is built here; the caller creates and removes the folder. The process id keeps
    // parallel runs apart.
    return (base / ("th-fuzz-" + std::string(name) + "-" + std::to_string(getpid()))).string();
}

}  // namespace fuzz
