// The level rules as a WebAssembly module for Node and the browser: a small C API over
// LevelCheck, so the game server and the console answer with the very rules the level tools use.

#include <emscripten/emscripten.h>

#include <string>

#include "content/AppStart.h"
#include "levelrules/LevelCheck.h"
#include "levelrules/LevelTools.h"

namespace {

std::string& Answer() {
    static std::string answer;
    return answer;
}

}  // namespace

extern "C" {

// Once, before any check: the same start-up every executable makes.
EMSCRIPTEN_KEEPALIVE void th_levels_start() {
    AppStart::Run();
}

// Checks and solves a level's JSON text (see LevelCheck::Check for the answer). The answer lives
// until the next call. `max_work` above 0 lowers the search's work bound (0: the tools' default).
EMSCRIPTEN_KEEPALIVE const char* th_levels_check(const char* text, const char* name, double max_work) {
    Solver::Bounds bounds;
    if (max_work > 0 && max_work < static_cast<double>(bounds.maxWork))
        bounds.maxWork = static_cast<long long>(max_work);
    try {
        Answer() = LevelCheck::Check(text ? text : "", name ? name : "level", bounds);
    } catch (const std::exception& e) {
        Answer() = std::string(R"({"loaded":false,"publishable":false,"reason":"internal: )") +
                   "the check failed\"}";
    }
    return Answer().c_str();
}

// The checked screens as "WxH,WxH,...".
EMSCRIPTEN_KEEPALIVE const char* th_levels_screens() {
    std::string s;
    for (auto [w, h] : LevelTools::CheckedScreens())
        s += (s.empty() ? "" : ",") + std::to_string(w) + "x" + std::to_string(h);
    Answer() = s;
    return Answer().c_str();
}
}
