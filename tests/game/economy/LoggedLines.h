#pragma once
// The plain log lines written so far, in order: for checking exact texts and their order.

#include <string>
#include <vector>

#include "tests/common/TestWorld.h"

inline std::vector<std::string> LoggedLines(TestWorld& w) {
    std::vector<std::string> lines;
    for (const LogEntry& e : w.log().Entries())
        if (e.type == LogType::Log)
            lines.push_back(e.message);
    return lines;
}

inline bool Logged(TestWorld& w, const std::string& line) {
    for (const std::string& l : LoggedLines(w))
        if (l == line)
            return true;
    return false;
}
