// Level files: a designer's (or anyone's) JSON. Only LevelFileError may come out, and a file
// that parses writes back to a text that parses to the same level.
#include "content/LevelFile.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    LevelDefinition level;
    try {
        level = LevelFile::Parse(std::string(fuzz::Text(data, size)), "fuzz.json");
    } catch (const LevelFileError&) {
        return 0;
    }
    std::string written = LevelFile::Write(level);
    try {
        LevelDefinition again = LevelFile::Parse(written, "fuzz.json");
        fuzz::Require(LevelFile::Write(again) == written, "a written level reads back the same");
    } catch (const LevelFileError&) {
        fuzz::Require(false, "a written level parses");
    }
    return 0;
}
