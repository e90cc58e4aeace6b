#pragma once
// Shared by every fuzz target. A target feeds one input to one parser of outside input and
// checks the parser's contract: it returns, or it throws only the error type it documents.
// Anything else (another exception, a crash, a sanitizer report, a hang) is a finding.
//
// The same sources build two ways: with TH_FUZZ (clang) as libFuzzer binaries, and in every
// other build as replay programs (ReplayMain.cpp) that run the kept corpus and every past
// finding once, so the ordinary sanitizer test run keeps each fix in place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Debug.h"

namespace fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Parsers log what they reject; a fuzzer calls them millions of times, so nothing is printed.
// Every message is still built and checked: one that quotes a whole input (past
// kMaxLogMessage) is a finding, because outside input must never reach a log unbounded.
void QuietLog();
inline constexpr std::size_t kMaxLogMessage = 4096;

// Stops the run with `what` when a contract does not hold.
void Require(bool holds, const char* what);

// A folder of this process's own for targets that save files, in memory where the system has
// one: a save flushes to disk, and on a busy disk one flush can outlast libFuzzer's time limit.
std::string ScratchDir(std::string_view name);

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
