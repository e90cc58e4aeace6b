// tovren: the SDK's command-line tool.
//
//     tovren config FILE   print the TovrenConfig that start-up would build from FILE's text,
//                          as one JSON object; the error that stopped the loading, if any, goes
//                          to stderr. Exit 0 either way, 2 when FILE cannot be read.

#include <cstdio>
#include <iostream>
#include <string>

#include "TovrenSdk/TovrenConfig.h"
#include "platform/FileUtil.h"

namespace {

int Usage() {
    std::cerr << "usage: tovren config FILE\n"
                 "  config FILE   print the SDK configuration built from a tovren-service file as JSON\n";
    return 1;
}

int Config(const std::string& path) {
    auto text = FileUtil::ReadText(path);
    if (!text) {
        std::cerr << "tovren: cannot read " << path << "\n";
        return 2;
    }
    auto loaded = Tovren::TovrenConfig::Load(*text, path);
    std::cout << loaded.config.ToJson().dump(2) << "\n";
    if (loaded.error)
        std::cerr << *loaded.error << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    if (command == "config") {
        if (argc != 3)
            return Usage();
        return Config(argv[2]);
    }
    if (command == "--help" || command == "-h" || command == "help") {
        Usage();
        return 0;
    }
    std::cerr << "tovren: unknown command \"" << command << "\"\n";
    return Usage();
}
