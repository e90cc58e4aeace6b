/*
 * Runs the commands solve, check, generate, crosscheck and trace by setting the rule model against
 * the simulator. Run() picks the handler, Parse() splits the arguments into files and flags, and
 * the handler's int goes back to the caller, 0 meaning success. In solve, check and generate a
 * drop list counts only once Replay() has won it in the simulator on the screens in question,
 * while trace stays with the model alone. Malformed arguments surface as std::invalid_argument,
 * which Run() lets through to its caller.
 */
#include "app/towerhero-levels/ModelTools.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "app/towerhero-levels/CrossCheck.h"
#include "app/towerhero-levels/Workers.h"
#include "app/towerhero-sim/Simulator.h"
#include "levelrules/GameGeometry.h"
#include "levelrules/Generator.h"
#include "levelrules/LevelCheck.h"
#include "levelrules/LevelTools.h"
#include "levelrules/Solver.h"
#include "levelrules/ViewModel.h"
#include "platform/FileUtil.h"

namespace ModelTools {

namespace {

// Flags that stand alone. Parse() lets any flag missing from this set take the next argument as
// its value, so a new on/off flag has to be added here too.
const std::set<std::string> kSwitches = {"--boss", "--stacked"};

// The arguments after the command. Values stay text until a handler asks for them, and flags keep
// their leading dashes as part of the key.
struct Args {
    std::vector<std::string> files;
    std::map<std::string, std::string> flags;

    // The fallback serves only an absent flag; a flag with a bad value throws instead of falling
    // back. The whole text must be used up: "12" gives 12, but for "12x" stoll stops after 2 of 3
    // characters and the call throws. Empty or out-of-range text makes stoll itself throw, which
    // leaves used at 0 and ends in the same message.
    long long Number(const char* flag, long long fallback) const {
        auto it = flags.find(flag);
        if (it == flags.end())
            return fallback;
        size_t used = 0;
        long long v = 0;
        try {
            v = std::stoll(it->second, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != it->second.size())
            throw std::invalid_argument(std::string(flag) + " needs a whole number, not \"" + it->second +
                                        "\"");
        return v;
    }
    bool Has(const char* flag) const { return flags.count(flag) > 0; }
};

// Files and flags may come in any order. "a.json --seed 7 --boss" gives one file, "--seed" as "7"
// and "--boss" as "1"; a flag given twice keeps its last value.
Args Parse(const std::vector<std::string>& raw) {
    Args a;
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string& s = raw[i];
        if (s.rfind("--", 0) != 0) {
            a.files.push_back(s);
        } else if (kSwitches.count(s)) {
            a.flags[s] = "1";
        } else {
            if (i + 1 >= raw.size())
                throw std::invalid_argument(s + " needs a value");
            // Stepping i here keeps the value from being read again as a file on the next round.
            a.flags[s] = raw[++i];
        }
    }
    return a;
}

// The result holds at least one screen when --screen is given; callers use front() as the screen
// the model searches on, so the order matters.
std::vector<LevelTools::ScreenSize> Screens(const Args& a) {
    if (!a.Has("--screen"))
        return LevelTools::CheckedScreens();
    return {ParseScreen(a.flags.at("--screen"))};
}

// Plays a list in the simulator on one screen: "win", "lose", "timeout", "unreachable T:F" or why
// it could not.
std::string ReplayOn(const std::string& file, const std::vector<RuleModel::Drop>& drops,
                     LevelTools::ScreenSize screen) {
    SimOptions sim;
    sim.levelFile = file;
    std::tie(sim.screenWidth, sim.screenHeight) = screen;
    // The time allowed grows with the list, so long lists are not cut short: 4 drops get 30 + 5 *
    // 4 = 50 seconds.
    sim.maxSeconds = 30.0 + 5.0 * static_cast<double>(drops.size());
    for (auto& d : drops) sim.drops.push_back({d.tower, d.floor});
    // Input the simulator refuses becomes a result text like any other. It differs from "win", so
    // callers treat the list as not won and carry on with the rest.
    try {
        SimResult r = Simulate(sim);
        return r.result == "unreachable" ? r.result + " " + r.unreachable : r.result;
    } catch (const SimInputError& e) {
        return std::string("refused: ") + e.what();
    }
}

}  // namespace

// Four parent steps climb out of the shipped folder: from /r/a/b/c/d they reach /r, giving
// /r/levels/solutions.json. Moving the shipped folder to another depth means changing the number
// of steps.
std::string DefaultSolutionsFile() {
    // The shipped folder sits beside the levels/ folder of the repository.
    return std::filesystem::path(LevelFile::DefaultFolder())
               .parent_path()
               .parent_path()
               .parent_path()
               .parent_path()
               .string() +
           "/levels/solutions.json";
}

// "win" when the list wins on every screen, else the first other result and its screen.
std::string Replay(const std::string& file, const std::vector<RuleModel::Drop>& drops,
                   const std::vector<LevelTools::ScreenSize>& screens, int jobs) {
    // All screens are played before any result is looked at, and the loop below then goes by list
    // order, so the screen reported does not depend on which worker finished first.
    const auto results = InParallel(static_cast<int>(screens.size()), jobs, [&](int i) {
        return ReplayOn(file, drops, screens[static_cast<size_t>(i)]);
    });
    for (size_t i = 0; i < screens.size(); ++i)
        if (results[i] != "win")
            return results[i] + " at " + std::to_string(screens[i].first) + "x" +
                   std::to_string(screens[i].second);
    return "win";
}

namespace {

// Empty when the weapon has at most one value, as there are no odds to tell; this also keeps the
// division away from zero. With 3 winning values of 8 it says 38%, since lround takes 37.5 up.
std::string Odds(const Solver::Solution& s) {
    if (s.values <= 1)
        return "";
    std::ostringstream out;
    out << " (bonus weapon: wins with " << s.winning << " of its " << s.values << " values, "
        << std::lround(100.0 * s.winning / s.values) << "%)";
    return out.str();
}

// Prints the list alone on stdout and the figures on stderr, so the list can be piped on. Returns
// 0 for a list found, 1 when it is proven that none exists, and kNoAnswerWithinBound when the
// search had to leave the question open.
int Solve(const Args& a) {
    if (a.files.size() != 1)
        throw std::invalid_argument("solve needs exactly one level file");
    Solver::Bounds bounds;
    bounds.maxDrops = static_cast<int>(a.Number("--max-drops", bounds.maxDrops));
    bounds.maxStates = a.Number("--max-states", bounds.maxStates);
    // The flag is in units of 2^20 bytes while the bound is in bytes: 512 becomes 536870912.
    // Without the flag the default goes through the same two shifts, which round it down to a
    // whole unit.
    bounds.maxBytes = a.Number("--max-mb", bounds.maxBytes >> 20) << 20;
    const LevelDefinition definition = LevelFile::Load(a.files[0]);
    // The search plays on the first screen; a list counts once the model wins it on the others
    // too and the simulator on every one.
    const auto screens = Screens(a);
    const RuleModel::Level level =
        RuleModel::Model(definition, {screens.front().first, screens.front().second}, true);
    // Called by the solver with lists it would answer with. The model is asked first because &&
    // then spares the simulator runs for a list the model already loses on some screen.
    bounds.accept = [&](const std::vector<RuleModel::Drop>& drops) {
        return ModelSays(definition, drops, screens) == "win" &&
               Replay(a.files[0], drops, screens, Jobs()) == "win";
    };
    auto started = std::chrono::steady_clock::now();
    Solver::Solution s = Solver::Solve(level, bounds);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // This and the next test must come before the plain "no winning drop list" answer, which
    // claims a proof and so may be given only when neither of them holds.
    if (!s.found && !s.outOfBounds.empty()) {
        std::cout << s.why << "\n";
        return kNoAnswerWithinBound;
    }
    if (!s.found && !s.proven) {
        std::cout << "no answer within the bound: " << s.why
                  << "; the search stopped at its bounds, so this is not a proof\n";
        return kNoAnswerWithinBound;
    }
    if (!s.found) {
        std::cout << "no winning drop list: " << s.why << "\n";
        return 1;
    }
    std::cout << DropList::Format(s.drops) << "\n";
    std::cerr << s.drops.size() << " drops, " << s.states << " positions, " << std::lround(ms) << " ms"
              << Odds(s) << "; the model and the simulator win it on " << screens.size() << " screen"
              << (screens.size() == 1 ? "" : "s")
              << (s.rejected ? ", after " + std::to_string(s.rejected) + " shorter lists it could not play"
                             : "")
              << "\n";
    return 0;
}

// Keeps big counts narrow enough for the table: 999 stays "999", while 1234567 becomes "1.2e+06".
std::string Orders(double n) {
    char buf[32];
    if (n < 1e6)
        std::snprintf(buf, sizeof buf, "%.0f", n);
    else
        std::snprintf(buf, sizeof buf, "%.2g", n);
    return buf;
}

}  // namespace

// Gives one row per file, in the order of files whatever order they were played in. screens must
// not be empty, since its first entry is the one the model is built for.
std::vector<CheckRow> CheckLevels(const std::vector<std::string>& files,
                                  const std::map<std::string, std::string>& solutions,
                                  const std::vector<LevelTools::ScreenSize>& screens, int jobs) {
    // The longest first (by the length of the known list), so no worker is left with one at the end.
    std::vector<size_t> order(files.size());
    // A list's length is its commas plus one: "0:1,1:0,2:0" has two commas, so 3 drops. A level
    // without a known list keeps 0 and goes to the end of the queue.
    std::vector<size_t> length(files.size(), 0);
    for (size_t i = 0; i < files.size(); ++i) {
        order[i] = i;
        auto known = solutions.find(std::filesystem::path(files[i]).filename().string());
        if (known != solutions.end())
            length[i] = static_cast<size_t>(std::count(known->second.begin(), known->second.end(), ',')) + 1;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return length[a] > length[b]; });
    // k counts places in the sorted queue, so played[k] belongs to files[order[k]], not to
    // files[k].
    auto played = InParallel(static_cast<int>(files.size()), jobs, [&](int k) {
        const std::string& file = files[order[static_cast<size_t>(k)]];
        const std::string name = std::filesystem::path(file).filename().string();
        const LevelDefinition definition = LevelFile::Load(file);
        const RuleModel::Level level =
            RuleModel::Model(definition, {screens.front().first, screens.front().second}, true);
        // Runs with the default bounds and no accept test, so the list found is the model's answer
        // for the first screen only; the replay below tries it on the others.
        Solver::Solution s = Solver::Solve(level);
        // A level without a known list is replayed with the model's own.
        std::string replay = "no-drops", model = "no-drops";
        auto known = solutions.find(name);
        // With neither a known list nor a found one, both columns stay "no-drops" and the level
        // fails.
        if (known != solutions.end() || s.found) {
            const auto drops = known != solutions.end() ? DropList::Parse(known->second) : s.drops;
            replay = Replay(file, drops, screens);
            model = ModelSays(definition, drops, screens);
        }
        Solver::Difficulty d = Solver::Measure(level, level.WeaponValue(0));
        // A known list that wins is not enough: the model must also find a winning list by itself.
        const bool ok = replay == "win" && model == "win" && s.found;
        const std::string meetings = std::to_string(d.shortest) + "-" + std::to_string(d.longest);
        char row[512];
        // The row travels as one string, so the verdict rides in front as + or - and is cut off
        // again below. The total of orders takes 9 places plus one for the mark, which matches the
        // 10 of the heading in Check().
        std::snprintf(row, sizeof row, "%c%-16s %-8s %-8s %8s %9s %10s %9s%s %5d %5d%s", ok ? '+' : '-',
                      name.c_str(), replay.c_str(), model.c_str(),
                      s.found ? std::to_string(s.drops.size()).c_str() : "none", meetings.c_str(),
                      Orders(d.winningOrders).c_str(), Orders(d.legalOrders).c_str(), d.bounded ? "+" : " ",
                      d.traps, d.score, s.found ? "" : "  (the model finds no winning list)");
        return std::string(row);
    });
    std::vector<std::string> rows(files.size());
    // Undoes the sorting: with order {2, 0, 1}, played[0] goes back to rows[2].
    for (size_t k = 0; k < order.size(); ++k) rows[order[k]] = std::move(played[k]);
    std::vector<CheckRow> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& r = rows[i];
        // Rows built above begin with + or -, so one that begins with "error: " did not come from
        // there. It has no verdict to strip, fails its level and gets the file name it lacks.
        if (r.rfind("error: ", 0) == 0)
            out.push_back({false, std::filesystem::path(files[i]).filename().string() + ": " + r});
        else
            out.push_back({r[0] == '+', r.substr(1)});
    }
    return out;
}

namespace {

// Named files replace the shipped folder instead of adding to it. Returns 1 as soon as one level
// fails, though the remaining rows are still printed.
int Check(const Args& a) {
    const std::string solutionsFile =
        a.Has("--solutions") ? a.flags.at("--solutions") : DefaultSolutionsFile();
    auto solutions = LevelTools::LoadSolutions(solutionsFile);
    std::vector<std::string> files =
        a.files.empty() ? LevelFile::ListFolder(LevelFile::DefaultFolder()) : a.files;
    const auto screens = Screens(a);
    // shortest: drops of the shortest winning list; meetings: the fewest and most meetings with
    // occupants in a winning order; winning of orders: orders of meetings that win, of all.
    // replay: the simulator on every screen; model: the model's view of the same list.
    std::printf("%-16s %-8s %-8s %8s %9s %10s %10s %5s %5s\n", "level", "replay", "model", "shortest",
                "meetings", "winning", "of orders", "traps", "score");
    int failed = 0;
    for (auto& row : CheckLevels(files, solutions, screens, static_cast<int>(a.Number("--jobs", Jobs())))) {
        std::printf("%s\n", row.text.c_str());
        failed += !row.ok;
    }
    std::printf("%d failed\n", failed);
    return failed ? 1 : 0;
}

// A level near the wanted difficulty: random candidates that the model wins, scored, the nearest
// kept once the simulator wins it too.
int Generate(const Args& a) {
    if (!a.Has("--seed"))
        throw std::invalid_argument("generate needs --seed");
    const auto seed = static_cast<uint64_t>(a.Number("--seed", 1));
    const int wanted = static_cast<int>(a.Number("--difficulty", 4));
    const int towers = static_cast<int>(a.Number("--towers", 0));
    // Leaving out --towers gives 0, which passes this test and goes on to the generator as it is.
    if (wanted < 1 || wanted > 10 || towers < 0 || towers > 6)
        throw std::invalid_argument("--difficulty is 1 to 10 and --towers 1 to 6");
    // A set, so "chest,chest" counts once. An empty item, as in "chest,,key", is not skipped but
    // refused as unknown.
    std::set<std::string> mechanics;
    if (a.Has("--mechanics")) {
        std::stringstream in(a.flags.at("--mechanics"));
        for (std::string m; std::getline(in, m, ',');) mechanics.insert(m);
        for (auto& m : mechanics)
            if (!std::set<std::string>{"chest", "key", "multiplier", "trap", "eoe", "oeo", "eo", "weapon",
                                       "princess"}
                     .count(m))
                throw std::invalid_argument(
                    "unknown mechanic " + m +
                    " (chest, key, multiplier, trap, eoe, oeo, eo, weapon, princess)");
    }
    Generator::Shape shape;
    shape.towers = towers;
    shape.boss = a.Has("--boss");
    shape.stacked = a.Has("--stacked");
    shape.mechanics = mechanics;
    shape.difficulty = wanted;
    const std::string scratch = FileUtil::MakeTempDir("towerhero-generate");
    // Removes the scratch folder on every way out of the function, exceptions included. The
    // error_code form of remove_all reports a failed removal through ec, as a destructor must not
    // throw.
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{scratch};
    const std::string temp = FileUtil::Join(scratch, "Generated.json");
    // Each candidate overwrites the same file, because Replay() loads levels by path; calls to
    // this function must therefore not overlap.
    const auto best = Generator::Nearest(seed, shape, [&](const LevelDefinition& level, const auto& drops) {
        FileUtil::WriteAtomic(temp, LevelFile::Write(level));
        return Replay(temp, drops, LevelTools::CheckedScreens()) == "win";
    });
    if (!best) {
        std::cerr << "towerhero-levels: no winnable level of that shape found for this seed\n";
        return 1;
    }
    std::string text = LevelFile::Write(best->level);
    if (a.Has("--out"))
        FileUtil::WriteAtomic(a.flags.at("--out"), text);
    else
        std::cout << text;
    // The difficulty reached, which may differ from the one wanted. It goes to stderr so that
    // stdout holds nothing but the level.
    std::cerr << "difficulty " << best->difficulty << ", drops: " << DropList::Format(best->drops) << "\n";
    return 0;
}

// Returns 0 only when model and simulator agree throughout, else 1.
int RunCrossCheck(const Args& a) {
    const int randomLevels = static_cast<int>(a.Number("--levels", 1000));
    const int lists = static_cast<int>(a.Number("--lists", 3));
    const auto seed = static_cast<uint64_t>(a.Number("--seed", 1));
    std::vector<std::string> shipped = a.files;
    // Shipped levels join in only when no file is named, and --shipped 0 leaves them out, so that
    // random levels alone are played.
    if (shipped.empty() && a.Number("--shipped", 1))
        shipped = LevelFile::ListFolder(LevelFile::DefaultFolder());
    std::string scratch = FileUtil::MakeTempDir("towerhero-crosscheck");
    // How many disagreements are already printed. The progress call gets the whole summary each
    // time, so with 2 printed and 5 now in it, only entries 2 to 4 are new. It lives outside the
    // lambda to last between calls.
    size_t reported = 0;
    const bool stacked = a.Number("--stacked-levels", 1) != 0;
    auto summary = CrossCheck::Run(
        shipped, randomLevels, lists, seed, scratch, stacked,
        [&](const CrossCheck::Summary& s) {
            for (; reported < s.disagreements.size(); ++reported)
                std::cout << s.disagreements[reported].Describe() << "\n";
            std::cerr << "  " << s.levels << " levels, " << s.lists << " lists, " << s.disagreements.size()
                      << " disagreements\n";
        },
        static_cast<int>(a.Number("--jobs", Jobs())));
    // The random levels are kept only when one of them needs looking at.
    std::cout << summary.levels << " levels, " << summary.lists
              << " drop lists: " << summary.disagreements.size() << " disagreements";
    if (summary.disagreements.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
        std::cout << "\n";
        return 0;
    }
    std::cout << " (random levels kept in " << scratch << ")\n";
    return 1;
}

// Without --screen this is the model's default screen, not the first of the checked ones that
// solve and check use.
RuleModel::Screen TraceScreen(const Args& a) {
    if (!a.Has("--screen"))
        return {};
    auto [w, h] = ParseScreen(a.flags.at("--screen"));
    return {w, h};
}

// The model's view of one drop list, drop by drop: for comparing with the simulator by eye.
int Trace(const Args& a) {
    if (a.files.size() != 1 || !a.Has("--drops"))
        throw std::invalid_argument("trace needs one level file and --drops");
    const RuleModel::Level level =
        RuleModel::Model(LevelFile::Load(a.files[0]), TraceScreen(a), a.Number("--on-screen", 1) != 0);
    // --weapon picks the bonus weapon's value to trace with; otherwise it is the first one, the
    // value check measures difficulty with.
    RuleModel::State s =
        RuleModel::Start(level, static_cast<int>(a.Number("--weapon", level.WeaponValue(0))));
    // Play() moves s on, so what is printed below is the position after the drop. A drop that is
    // out of reach or invalid does not end the loop; it is marked in brackets and the next one is
    // played.
    for (auto& d : DropList::Parse(a.flags.at("--drops"))) {
        auto r = RuleModel::Play(level, s, d);
        // The text built from Why() is a temporary that lives until the end of this printf
        // statement; its c_str() must not be kept beyond it.
        std::printf("%d:%d %s hero %g on floor %d %s\n", d.tower, d.floor,
                    r.reach != RuleModel::Reach::Yes ? ("(" + RuleModel::Why(r.reach, d) + ")").c_str()
                    : r.valid                        ? ""
                                                     : "(invalid)",
                    s.hero, s.heroFloor, RuleModel::StatusName(s.status));
        const RuleModel::Point feet = RuleModel::HeroFeet(level, s);
        std::string off;
        for (size_t t = 0; t < s.camOff.size(); ++t)
            if (s.camOff[t])
                off += " " + std::to_string(t);
        std::printf("   feet %.2f,%.2f%s; view %.2f,%.2f size %.2f%s; cameras off:%s\n", feet.x, feet.y,
                    s.walking ? " (walking)" : "", s.view.x, s.view.y, s.view.size,
                    s.view.keeper ? " (keeper)" : "", off.empty() ? " none" : off.c_str());
        for (size_t t = 0; t < s.towers.size(); ++t) {
            std::printf("   tower %zu:", t);
            // Towers hold indexes into level.floors, so #f names the same floor wherever it
            // stands, and s.taken is looked up by that index too.
            for (int f : s.towers[t]) {
                const auto& fl = level.floors[static_cast<size_t>(f)];
                std::printf(" [#%d", f);
                // Starts at the taken count, so occupants already dealt with are left out. The
                // letter is picked by the kind's source, which must stay within 0 to 5; a new
                // source needs its letter added to the string.
                for (size_t i = s.taken[static_cast<size_t>(f)]; i < fl.occupants.size(); ++i)
                    std::printf(" %c%d", "EWMTKB"[fl.occupants[i].kind->source], fl.occupants[i].value);
                if (s.weaponFloor == f)
                    std::printf(" +%d", s.weaponValue);
                std::printf("]");
            }
            std::printf("\n");
        }
    }
    return 0;
}

}  // namespace

// Returns -1 for a command not in the table, before the arguments are parsed, so the caller can
// tell this from a handler's own result. A new command needs only a handler of the same signature
// and an entry here.
int Run(const std::string& command, const std::vector<std::string>& raw) {
    static const std::map<std::string, int (*)(const Args&)> commands = {{"solve", Solve},
                                                                         {"check", Check},
                                                                         {"generate", Generate},
                                                                         {"crosscheck", RunCrossCheck},
                                                                         {"trace", Trace}};
    auto it = commands.find(command);
    if (it == commands.end())
        return -1;
    return it->second(Parse(raw));
}

}  // namespace ModelTools
