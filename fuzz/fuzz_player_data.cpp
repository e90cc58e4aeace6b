// "player.txt": whatever is on disk. Only UserDataFormatError may come out, and a record that
// was read writes a text that reads back to the same record.
#include "fuzz/FuzzTarget.h"
#include "game/economy/UserData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    UserData record;
    try {
        record.FromJsonOverwrite(fuzz::Text(data, size));
    } catch (const UserDataFormatError&) {
        return 0;
    }
    std::string written = record.ToJson();
    UserData again;
    try {
        auto problems = again.FromJsonOverwrite(written);
        fuzz::Require(problems.empty(), "a written record reads without problems");
    } catch (const UserDataFormatError&) {
        fuzz::Require(false, "a written record parses");
    }
    fuzz::Require(again.ToJson() == written, "a written record reads back the same");
    return 0;
}
