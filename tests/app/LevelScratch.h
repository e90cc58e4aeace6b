#pragma once
// Level files written by the level tools' tests: one folder for the whole run, removed at the
// end; every level gets a file of its own.

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/FileUtil.h"

namespace level_scratch {

struct Scratch {
    std::string dir = FileUtil::MakeTempDir("level-tools-test");
    int files = 0;
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string File(const std::string& name) {
        return FileUtil::Join(dir, std::to_string(++files) + " " + name);
    }
};

inline Scratch& Temp() {
    static Scratch scratch;
    return scratch;
}

// Writes `json` as a level file of its own and answers its path.
inline std::string Write(const std::string& json) {
    std::string path = Temp().File("Level 001.json");
    FileUtil::WriteAtomic(path, json);
    return path;
}

}  // namespace level_scratch
