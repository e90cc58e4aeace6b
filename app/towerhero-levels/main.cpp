// towerhero-levels: validates, checks, solves and generates level files.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>

#include "app/towerhero-levels/ModelTools.h"
#include "app/towerhero-levels/SimSearch.h"
#include "app/towerhero-sim/Simulator.h"
#include "content/AppStart.h"
#include "levelrules/LevelCheck.h"
#include "levelrules/LevelTools.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"

namespace {

// Usage prints this after its error line. Only validate and resolve are carried out below; main
// offers each command to ModelTools::Run first.
const char* kUsage =
    "usage: towerhero-levels validate [FILES...]      parse and check files (default: the shipped levels)\n"
    "       towerhero-levels check [FILES...] [--solutions FILE] [--screen WxH] [--jobs N]\n"
    "           replay every known drop list in the simulator and the rule model on every checked\n"
    "           screen (1080x1920, 1080x2400, 1536x2048) or the one given, solve each level and print\n"
    "           its difficulty; N worker processes (default OMP_NUM_THREADS, else the cores)\n"
    "       towerhero-levels resolve [--solutions FILE] [--screen WxH] [--max-drops N] [--max-runs N]\n"
    "           search new drop lists for the levels whose known one fails, and write them into\n"
    "           the solutions file\n"
    "       towerhero-levels solve FILE [--max-drops N] [--max-states N] [--max-mb N] [--screen WxH]\n"
    "           a shortest winning drop list, confirmed by the simulator (exit 0), or why none exists\n"
    "           (exit 1); exit 3 when the search stops at a bound first (no answer within the bound:\n"
    "           drops, positions, memory (default 1024 MB) or the work a level that size takes)\n"
    "       towerhero-levels generate --seed S --difficulty D (1-10) [--towers N] [--boss] [--stacked]\n"
    "           [--mechanics chest,key,multiplier,trap,eoe,oeo,eo,weapon,princess] [--out FILE]\n"
    "       towerhero-levels trace FILE --drops T:F,... [--weapon V] [--screen WxH] [--on-screen 0|1]\n"
    "           the rule model drop by drop, with its view of the screen\n"
    "       towerhero-levels crosscheck [FILES...] [--levels N] [--lists K] [--seed S] [--shipped 0|1]\n"
    "           [--stacked-levels 0|1] [--jobs N]   the rule model against the simulator on random\n"
    "           drop lists, the simulator's on-screen rule included\n";

// Returns 2, the exit code for bad input, so a caller can leave with "return Usage(...)" in one
// step.
int Usage(const std::string& error) {
    std::cerr << "towerhero-levels: " << error << "\n" << kUsage;
    return 2;
}

// Drops each log entry it is handed. main registers it before AppStart::Run, so it is in place for
// what start-up logs.
struct QuietSink : LogSink {
    void Write(const LogEntry&) override {}
};

// Exit 2 when a file is rejected or holds an error, 1 when only design mistakes were found.
int Validate(std::vector<std::string> files) {
    if (files.empty())
        files = LevelFile::ListFolder(LevelFile::DefaultFolder());
    int bad = 0;
    bool errors = false;
    for (auto& file : files) {
        try {
            LevelDefinition level = LevelFile::Load(file);
            // Errors and notes both make a file count as bad, but only errors raise the exit code
            // to 2.
            auto wrong = LevelTools::Errors(level);
            for (auto& e : wrong) std::cout << file << ": " << e << "\n";
            auto problems = LevelCheck::Notes(level);
            for (auto& p : problems) std::cout << file << ": " << p << "\n";
            errors = errors || !wrong.empty();
            // Adds at most one per file however many messages it printed, so the subtraction in
            // the summary cannot go below zero. With ten files, one holding three notes and one
            // rejected, bad is 2 and the summary reads "8 of 10".
            bad += !wrong.empty() || !problems.empty();
        } catch (const LevelFileError& e) {
            // A file that cannot be loaded is reported and counted, and the loop goes on to the
            // next one.
            std::cout << e.what() << "\n";
            errors = true;
            ++bad;
        }
    }
    std::cout << files.size() - static_cast<size_t>(bad) << " of " << files.size()
              << " level files are valid\n";
    return errors ? 2 : bad ? 1 : 0;
}

// How a known drop list does on one screen: "win", "lose", "timeout", "unreachable T:F (why)",
// "error" or "no-drops".
struct Outcome {
    std::string result;
    float strength = 0;
    double time = 0;
};

// Looks the list up by bare file name, so the keys in the solutions carry no folder and files of
// the same name share an entry. Seed and time limit stay at the SimOptions defaults, seed 1 and
// 120 seconds.
Outcome PlayKnown(const std::string& file, const std::map<std::string, std::string>& solutions,
                  LevelTools::ScreenSize screen) {
    std::string name = std::filesystem::path(file).filename().string();
    auto known = solutions.find(name);
    if (known == solutions.end())
        return {"no-drops"};
    SimOptions options;
    options.levelFile = file;
    std::tie(options.screenWidth, options.screenHeight) = screen;
    try {
        options.drops = ParseDrops(known->second);
        SimResult r = Simulate(options);
        std::string result = r.result;
        // The drop and the reason are added only to this result, so a comparison with exactly
        // "win" still works for callers.
        if (r.result == "unreachable")
            result += " " + r.unreachable + " (" + r.why + ")";
        return {result, r.heroStrength, r.gameTime};
    } catch (const SimInputError& e) {
        // Bad input becomes the result "error" instead of an exception, so one broken list counts
        // as a list that does not win.
        std::cerr << name << ": " << e.what() << "\n";
        return {"error"};
    }
}

// The order matters to LevelTools::Solve, which searches on the first screen and replays a winning
// list on the rest. With --screen there is one entry, so no replay is needed.
std::vector<LevelTools::ScreenSize> Screens(const std::map<std::string, std::string>& flags) {
    auto it = flags.find("--screen");
    if (it == flags.end())
        return LevelTools::CheckedScreens();
    return {ParseScreen(it->second)};
}

// Searches a new drop list for every shipped level whose known one fails on a checked screen, and
// writes the solutions file with the lists found; lists that still win are kept as they are.
int Resolve(const std::string& solutionsFile, const LevelTools::SolveOptions& base) {
    auto solutions = LevelTools::LoadSolutions(solutionsFile);
    int unsolved = 0, changed = 0;
    for (auto& file : LevelFile::ListFolder(LevelFile::DefaultFolder())) {
        std::string name = std::filesystem::path(file).filename().string();
        bool wins = true;
        // The && short-circuits: after the first screen that is not won, the remaining ones are
        // not simulated.
        for (auto screen : base.screens) wins = wins && PlayKnown(file, solutions, screen).result == "win";
        if (wins)
            continue;
        // Drops back onto the hero's own tower were once needed as waits; the same list without
        // them is the first candidate, then a search.
        std::string known = solutions.count(name) ? solutions[name] : "";
        std::optional<std::string> found;
        if (!known.empty()) {
            // Keeps the order of the drops that remain: "1:0,0:0,2:1" becomes "1:0,2:1".
            std::vector<SimDrop> away;
            for (auto& d : ParseDrops(known))
                if (d.tower != 0)
                    away.push_back(d);
            const std::string trimmed = DropList::Format(away);
            // PlayKnown reads its list from a map, so the trial list goes into a copy. The real
            // entry stays as it was until a list has won on every screen in base.screens.
            auto candidate = solutions;
            candidate[name] = trimmed;
            // A list made only of drops on tower 0 leaves nothing to play, so it goes straight to
            // the search.
            bool trimmedWins = !trimmed.empty();
            for (auto screen : base.screens)
                trimmedWins = trimmedWins && PlayKnown(file, candidate, screen).result == "win";
            if (trimmedWins)
                found = trimmed;
        }
        if (!found) {
            std::cerr << name << ": searching...\n";
            // The search ends at maxDrops or maxRuns, whichever comes first. Its seed stays at the
            // default 1, the same one PlayKnown plays with, so a list found here is replayed under
            // the same seed later.
            found = LevelTools::Solve(file, base);
        }
        if (found) {
            // Shows the old list before the next line replaces it. For a level that had none, the
            // lookup creates an empty entry, which that line then fills.
            std::cout << name << ": " << solutions[name] << " -> " << *found << "\n";
            solutions[name] = *found;
            ++changed;
        } else {
            std::cout << name << ": no winning drop list within " << base.maxDrops << " drops\n";
            ++unsolved;
        }
    }
    // The whole map is written back, so entries that were not touched survive, in name order
    // because std::map is sorted. Without a change the file is left alone.
    if (changed) {
        nlohmann::ordered_json out;
        for (auto& [name, drops] : solutions) out[name] = drops;
        FileUtil::WriteAtomic(solutionsFile, out.dump(2) + "\n");
    }
    std::cout << changed << " drop lists re-derived, " << unsolved << " levels without one\n";
    // Exit 1 means some level still lacks a list; the lists that were found have been written by
    // then.
    return unsolved ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage("a command is needed");
    std::string command = argv[1];
    Debug::AddSink(std::make_shared<QuietSink>());
    AppStart::Run();
    try {
        // Run answers -1 for a command that is not its own. Testing for >= 0 rather than non-zero
        // keeps its success code 0 from falling through to the commands below.
        if (int code = ModelTools::Run(command, std::vector<std::string>(argv + 2, argv + argc)); code >= 0)
            return code;
    } catch (const SimInputError& e) {
        // SimInputError derives from std::runtime_error, so it must be caught before
        // std::exception; otherwise bad input would exit with 1 and no usage text.
        return Usage(e.what());
    } catch (const std::invalid_argument& e) {
        return Usage(e.what());
    } catch (const std::exception& e) {
        std::cerr << "towerhero-levels: " << e.what() << "\n";
        return 1;
    }
    std::vector<std::string> positional;
    std::map<std::string, std::string> flags;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0) {
            if (i + 1 >= argc)
                return Usage(a + " needs a value");
            // Takes the next argument as the value whatever it looks like and skips it in the
            // loop. When a flag is repeated, the last value wins.
            flags[a] = argv[++i];
        } else {
            positional.push_back(a);
        }
    }
    auto number = [&](const char* flag, long long fallback) -> long long {
        auto it = flags.find(flag);
        if (it == flags.end())
            return fallback;
        size_t used = 0;
        long long v = std::stoll(it->second, &used);
        // stoll stops at the first character it cannot use, so "12x" gives 12 with used at 2
        // against a length of 3 and is refused here.
        if (used != it->second.size())
            throw std::invalid_argument(flag);
        return v;
    };
    try {
        if (command == "validate") {
            if (!flags.empty())
                return Usage("validate takes only files");
            return Validate(positional);
        }
        const std::string solutionsFile =
            flags.count("--solutions") ? flags["--solutions"] : ModelTools::DefaultSolutionsFile();
        if (command == "resolve") {
            if (!positional.empty())
                return Usage("resolve takes no files");
            LevelTools::SolveOptions options;
            // Replaces the default of 8 drops in SolveOptions, so resolve searches deeper unless
            // the flag says otherwise.
            options.maxDrops = static_cast<int>(number("--max-drops", 10));
            options.maxRuns = static_cast<int>(number("--max-runs", 20000));
            options.screens = Screens(flags);
            return Resolve(solutionsFile, options);
        }
    } catch (const SimInputError& e) {
        return Usage(e.what());
    } catch (const std::invalid_argument&) {
        return Usage("a whole number was expected");
    } catch (const std::out_of_range&) {
        // stoll throws this for a value that does not fit a long long.
        return Usage("a number is out of range");
    } catch (const std::exception& e) {
        std::cerr << "towerhero-levels: " << e.what() << "\n";
        return 1;
    }
    return Usage("unknown command " + command);
}
