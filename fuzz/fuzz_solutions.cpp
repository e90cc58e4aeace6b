// levels/solutions.json: file name -> drop list. Only std::runtime_error may come out, with a
// message of bounded length, and every list it keeps reads as a drop list.
#include <stdexcept>

#include "fuzz/FuzzTarget.h"
#include "game/match/DropList.h"
#include "levelrules/LevelTools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    std::map<std::string, std::string> solutions;
    try {
        solutions = LevelTools::ParseSolutions(fuzz::Text(data, size), "solutions.json");
    } catch (const std::runtime_error& e) {
        fuzz::Require(std::string_view(e.what()).size() <= fuzz::kMaxLogMessage,
                      "an error quotes the input in full");
        return 0;
    }
    for (const auto& [name, drops] : solutions) DropList::Parse(drops);
    return 0;
}
