// The settings store's file. Any content loads (a damaged one is moved aside and the store
// starts empty), and a value set afterwards survives a save and a reload.
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "fuzz/FuzzTarget.h"
#include "platform/PlayerPrefs.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    static const fs::path dir = fs::temp_directory_path() / ("th-fuzz-settings-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "settings.json").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        PlayerPrefs prefs(path);
        prefs.Set("fuzz.check", 7);
        fuzz::Require(prefs.Flush(), "the store saves");
    }
    PlayerPrefs again(path);
    fuzz::Require(again.Int("fuzz.check", 0) == 7, "a saved value reads back");
    fs::remove_all(dir);
    return 0;
}
