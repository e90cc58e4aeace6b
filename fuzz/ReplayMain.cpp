// Runs a fuzz target once over every file in the folders (or files) named on the command line,
// the way libFuzzer replays a corpus, for builds without libFuzzer. Exits non-zero when a
// folder is missing, so a renamed corpus cannot silently replay nothing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

static bool RunFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

int main(int argc, char** argv) {
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path arg = argv[i];
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (const auto& entry : fs::directory_iterator(arg))
                if (entry.is_regular_file() && RunFile(entry.path()))
                    ++ran;
        } else if (fs::is_regular_file(arg, ec)) {
            if (RunFile(arg))
                ++ran;
        } else {
            std::fprintf(stderr, "%s: no such corpus\n", argv[i]);
            return 2;
        }
    }
    std::printf("replayed %d inputs\n", ran);
    return 0;
}
