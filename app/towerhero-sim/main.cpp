// towerhero-sim: plays a level headless from a list of drops and prints the outcome as JSON.
//
//   towerhero-sim (--level FILE | --index N) [--drops T:F,T:F,...] [--seed N] [--data-dir DIR]
//                 [--max-seconds S] [--screen WxH] [--profile] [--server URL [--app-id N]]
//
// --server plays place N of the game server's level set as the game does at start: the set
// served at URL/levels (kept in the data folder), else the one kept there, else the shipped levels.
//
// --profile adds "frameUs": {"p50","p99","max"}, the logic time of a frame over the run.
//
// A drop is made only where the screen (1080x1920 unless --screen says otherwise) shows both the
// hero and the floor, below the interface; otherwise the run ends as "unreachable", naming it.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>

#include "app/OptionValue.h"
#include "app/towerhero-sim/Simulator.h"
#include "content/AppStart.h"
#include "platform/DataFolderLock.h"
#include "platform/Debug.h"

namespace {

int Usage(const std::string& error) {
    std::cerr << "towerhero-sim: " << error << "\n"
              << "usage: towerhero-sim (--level FILE | --index N) [--drops T:F,T:F,...] [--seed N]\n"
                 "                     [--data-dir DIR] [--max-seconds S] [--screen WxH] [--profile]\n"
                 "                     [--server URL [--app-id N]]\n";
    return 2;
}

// The game's own log goes to a quiet sink: stdout carries only the result.
class QuietSink : public LogSink {
public:
    explicit QuietSink(bool verbose) : verbose_(verbose) {}
    void Write(const LogEntry& entry) override {
        if (verbose_ || entry.type == LogType::Error)
            std::cerr << entry.message << "\n";
    }

private:
    bool verbose_;
};

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    bool verbose = false;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw SimInputError(arg + " needs a value");
                return argv[++i];
            };
            auto number = [&]<class T>(std::optional<T> parsed, const char* what) -> T {
                if (!parsed)
                    throw SimInputError(arg + " wants " + what + ", got \"" + argv[i] + "\"");
                return *parsed;
            };
            if (arg == "--level") {
                options.levelFile = value();
            } else if (arg == "--index") {
                options.index = number(OptionValue::Number<int>(value()), "a whole number");
            } else if (arg == "--drops") {
                options.drops = ParseDrops(value());
            } else if (arg == "--seed") {
                options.seed = number(OptionValue::Number<uint64_t>(value()), "a whole number from 0");
            } else if (arg == "--data-dir") {
                options.dataDir = value();
            } else if (arg == "--max-seconds") {
                options.maxSeconds =
                    number(OptionValue::Number<double>(value()), "a finite number of seconds");
            } else if (arg == "--screen") {
                std::tie(options.screenWidth, options.screenHeight) = ParseScreen(value());
            } else if (arg == "--server") {
                options.server = value();
            } else if (arg == "--app-id") {
                options.appId = number(OptionValue::Number<int>(value()), "a whole number");
            } else if (arg == "--profile") {
                options.profile = true;
            } else if (arg == "--verbose") {
                verbose = true;
            } else if (arg == "--help" || arg == "-h") {
                Usage("plays a level headless");
                return 0;
            } else {
                return Usage("unknown option " + arg);
            }
        }
    } catch (const SimInputError& e) {
        return Usage(e.what());
    }
    if (options.levelFile.has_value() == options.index.has_value())
        return Usage("give exactly one of --level and --index");
    if (options.server && options.levelFile)
        return Usage("--server plays a place of the served set: give --index");

    Debug::AddSink(std::make_shared<QuietSink>(verbose));
    AppStart::Run();
    try {
        SimResult result = Simulate(options);
        std::cout << result.Json() << std::endl;
        return 0;
    } catch (const SimInputError& e) {
        std::cerr << "towerhero-sim: " << e.what() << "\n";
        return 2;
    } catch (const DataFolderInUse& e) {
        std::cerr << "towerhero-sim: " << e.what() << "\n";
        return 1;
    }
}
