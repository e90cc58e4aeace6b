// The settings store's file. Any content loads (a damaged one is copied aside and its good
// entries kept), a value set afterwards survives a save and a reload, and what the store writes
// reads back whole.
#include <filesystem>
#include <fstream>

#include "fuzz/FuzzTarget.h"
#include "platform/PlayerPrefs.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    static const fs::path dir = fuzz::ScratchDir("settings");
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
    fuzz::Require(!again.damaged(), "a store we wrote reads back without damage");
    fs::remove_all(dir);
    return 0;
}
