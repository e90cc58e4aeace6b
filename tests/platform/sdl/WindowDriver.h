#pragma once
// Drives the real game window from outside, as a player would: a virtual X display of its own,
// the game executable in it, mouse presses, drags and clicks through xdotool, and what the game
// reports is on screen (`towerhero --report FILE`: the hero, every floor's drop point, every
// interface element with its text, in window pixels). Tests aim at those reported positions,
// never at world coordinates worked out beforehand.
//
//   WindowDriver::Display display(540, 960);
//   WindowDriver::Game game(display, dataDir, {"--scene", "Playing Scene", "--level", "3"});
//   auto screen = game.WaitForScreen([](const OnScreen& s) { return s.HeroFree(); }, 30);
//   display.Drag(screen->Hero(), screen->Floor(1, 0)->at);
//
// Every wait has a wall-clock limit: the window runs on measured frame time, and a level waits
// for the player while he is idle, so waiting longer changes nothing but the test's run time.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace WindowDriver {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- processes and files

// Starts a program in a process group of its own, its stderr into `log` ("" keeps it).
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& log, int keepFd = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
        if (!log.empty() && !std::freopen(log.c_str(), "w", stderr))
            _exit(126);
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits for a child with a deadline: its exit code (128 + signal when killed), -1 while it runs.
inline int WaitFor(pid_t pid, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < end);
    return -1;
}

// Asks a child to stop and makes sure it has; the exit code it gave, -1 when it had to be killed.
inline int Stop(pid_t pid, double seconds) {
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    int rc = WaitFor(pid, seconds);
    if (rc == -1) {
        kill(pid, SIGKILL);
        WaitFor(pid, 5);
    }
    return rc;
}

inline std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Polls `done` every 20 ms for up to `seconds` of wall time.
inline bool Eventually(const std::function<bool()>& done, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

inline void Pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

inline bool HasTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Empty when the window can be driven here, else why not (for GTEST_SKIP).
inline std::string WhyNot() {
    return HasTool("Xvfb") && HasTool("xdotool") ? ""
                                                 : "Xvfb and xdotool are needed (scripts/deps installs them)";
}

// ---------------------------------------------------------------- what the game shows

// A window pixel, origin top-left.
struct Point {
    int x = 0, y = 0;
};

struct FloorOnScreen {
    int tower = 0, floor = 0;
    Point at;                // the floor's drop point
    bool open = false;       // it takes the hero now
    bool reachable = false;  // on screen, below the interface
};

struct Element {
    std::string name, text;
    Point at;  // centre
    int w = 0, h = 0;
    bool button = false, interactable = false;
};

// One report of the game: what was on screen after one frame.
class OnScreen {
public:
    static std::optional<OnScreen> Parse(const std::string& text) {
        auto doc = nlohmann::json::parse(text, nullptr, false);
        if (!doc.is_object())
            return std::nullopt;
        OnScreen s;
        s.doc_ = std::move(doc);
        return s;
    }
    std::string scene() const { return doc_.value("scene", ""); }
    double time() const { return doc_.value("time", 0.0); }
    // Window pixels from the top down to where the interface ends.
    int freeTop() const { return doc_.value("freeTop", 0); }
    bool HasHero() const { return doc_.contains("hero"); }
    Point Hero() const { return HasHero() ? At(doc_["hero"]) : Point{}; }
    bool HeroFree() const { return HasHero() && doc_["hero"].value("free", false); }
    bool HeroReachable() const { return HasHero() && doc_["hero"].value("reachable", false); }
    std::optional<FloorOnScreen> Floor(int tower, int floor) const {
        for (auto& f : doc_.value("floors", nlohmann::json::array()))
            if (f.value("tower", -1) == tower && f.value("floor", -1) == floor)
                return FloorOnScreen{tower, floor, At(f), f.value("open", false),
                                     f.value("reachable", false)};
        return std::nullopt;
    }
    // The tutorial hand while it shows: its box on screen and where its fingertip is.
    struct Hand {
        int x = 0, y = 0, w = 0, h = 0;  // box, top-left and size
        Point tip;
    };
    std::optional<Hand> TutorialHand() const {
        if (!doc_.contains("tutorialHand"))
            return std::nullopt;
        const auto& e = doc_["tutorialHand"];
        Hand hand{e.value("x", 0), e.value("y", 0), e.value("w", 0), e.value("h", 0), {}};
        if (e.contains("tip") && e["tip"].is_array() && e["tip"].size() == 2)
            hand.tip = {e["tip"][0].get<int>(), e["tip"][1].get<int>()};
        return hand;
    }
    // The first active interface element of that name.
    std::optional<Element> Find(const std::string& name) const {
        for (auto& e : doc_.value("interface", nlohmann::json::array()))
            if (e.value("name", "") == name)
                return Element{name,
                               e.value("text", ""),
                               At(e),
                               e.value("w", 0),
                               e.value("h", 0),
                               e.value("button", false),
                               e.value("interactable", false)};
        return std::nullopt;
    }
    const nlohmann::json& json() const { return doc_; }

private:
    static Point At(const nlohmann::json& j) { return {j.value("x", 0), j.value("y", 0)}; }
    nlohmann::json doc_;
};

// ---------------------------------------------------------------- the display and the mouse

class Display {
public:
    // A virtual display of its own (Xvfb picks a free number), the size of the game window.
    Display(int width, int height) : width_(width), height_(height) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten", "tcp"},
                     {}, "/dev/null", fds[1]);
        close(fds[1]);
        // Xvfb writes the number once it takes connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        auto end = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < end && poll(&p, 1, 100) >= 0) {
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[16];
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, static_cast<size_t>(n));
            if (number.find('\n') != std::string::npos)
                break;
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        if (!number.empty())
            name_ = ":" + number;
    }
    ~Display() { Stop(pid_, 5); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool up() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Runs xdotool on this display; its exit code.
    int Xdo(const std::string& args) const {
        // TH_DRIVER_TRACE=1 shows every command, to follow a failing run.
        if (std::getenv("TH_DRIVER_TRACE"))
            std::fprintf(stderr, "xdotool %s\n", args.c_str());
        return std::system(("DISPLAY=" + name_ + " xdotool " + args + " >/dev/null 2>&1").c_str());
    }
    // Puts the game's window at the display's corner, so window and display pixels agree.
    bool PlaceWindow(const std::string& title = "Tower Hero") const {
        return Xdo("search --sync --onlyvisible --name '" + title + "' windowmove %@ 0 0") == 0;
    }
    // Press, carry in small steps as a hand would, let go.
    void Drag(Point from, Point to, int steps = 10) const {
        std::string script = "mousemove " + At(from) + " sleep 0.1 mousedown 1 sleep 0.1";
        for (int i = 1; i <= steps; ++i)
            script += " mousemove " +
                      At({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}) +
                      " sleep 0.03";
        Xdo(script + " sleep 0.1 mouseup 1");
    }
    void Click(Point at) const { Xdo("mousemove " + At(at) + " sleep 0.1 click 1"); }
    // A key by its X name ("Escape"), to the window under the pointer.
    void Key(const std::string& name) const { Xdo("key " + name); }

private:
    static std::string At(Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    int width_, height_;
    std::string name_;
    pid_t pid_ = -1;
};

// ---------------------------------------------------------------- the game

#ifdef TH_TOWERHERO_BIN
class Game {
public:
    // The game in a window the size of the display, on `dataDir`, reporting what it shows.
    Game(const Display& display, const std::string& dataDir, std::vector<std::string> extra = {},
         const std::string& name = "game")
        : log_((fs::path(dataDir) / (name + ".log")).string()),
          report_((fs::path(dataDir) / (name + "-screen.json")).string()) {
        std::error_code ec;
        fs::remove(report_, ec);
        std::vector<std::string> argv{
            TH_TOWERHERO_BIN,
            "--data-dir",
            dataDir,
            "--windowed",
            std::to_string(display.width()) + "x" + std::to_string(display.height()),
            "--report",
            report_};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // SDL 2.26 never shuts its session-bus library down, and that library's few hundred
        // bytes would turn every sanitizer run's exit code into a failure; leaks in our own code
        // are caught by the in-process tests.
        pid_ =
            Spawn(argv, {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                  log_);
    }
    ~Game() {
        if (pid_ > 0)
            Stop(pid_, 10);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    std::string log() const { return Slurp(log_); }
    bool Logged(const std::string& what, double seconds, size_t times = 1) const {
        return Eventually([&] { return Count(log(), what) >= times; }, seconds);
    }
    bool running() const { return pid_ > 0 && kill(pid_, 0) == 0; }

    // The latest report, if one has been written.
    std::optional<OnScreen> Look() const { return OnScreen::Parse(Slurp(report_)); }
    // The first report that satisfies `ready`, within `seconds` of wall time.
    std::optional<OnScreen> WaitForScreen(const std::function<bool(const OnScreen&)>& ready,
                                          double seconds) const {
        std::optional<OnScreen> seen;
        Eventually(
            [&] {
                auto now = Look();
                if (now && ready(*now))
                    seen = std::move(now);
                return seen.has_value();
            },
            seconds);
        return seen;
    }
    // Waits for this much game time to pass, by the game's own clock.
    bool WaitGameTime(double seconds, double wallLimit) const {
        auto now = Look();
        double until = (now ? now->time() : 0.0) + seconds;
        return WaitForScreen([&](const OnScreen& s) { return s.time() >= until; }, wallLimit).has_value();
    }

    // Closes the window the way a user would: SDL turns the signal into a quit.
    int Quit() {
        int rc = Stop(pid_, 20);
        pid_ = -1;
        return rc;
    }

private:
    std::string log_, report_;
    pid_t pid_ = -1;
};

// ---------------------------------------------------------------- playing a level

struct Drop {
    int tower = 0, floor = 0;
};

// The known drop list of level `number` (from 1) in `solutionsFile` ("T:F,T:F" per level).
inline std::vector<Drop> KnownDrops(const std::string& solutionsFile, int number) {
    auto doc = nlohmann::json::parse(Slurp(solutionsFile), nullptr, false);
    char name[32];
    std::snprintf(name, sizeof name, "Level %03d.json", number);
    std::vector<Drop> drops;
    if (!doc.is_object() || !doc.contains(name))
        return drops;
    std::stringstream in(doc[name].get<std::string>());
    std::string item;
    while (std::getline(in, item, ','))
        if (auto colon = item.find(':'); colon != std::string::npos)
            drops.push_back({std::stoi(item.substr(0, colon)), std::stoi(item.substr(colon + 1))});
    return drops;
}

// Ready for this drop: the hero is free and on screen, and the floor takes him and is on screen.
inline bool ReadyFor(const OnScreen& s, Drop d) {
    auto floor = s.Floor(d.tower, d.floor);
    return s.scene() == "Playing Scene" && s.HeroFree() && s.HeroReachable() && floor && floor->open &&
           floor->reachable;
}

// What the screen shows once the drop can be made and the view has come to rest (the same
// positions a moment later), as a player waits for it; none within `seconds`.
inline std::optional<OnScreen> WaitUntilDroppable(const Game& game, Drop d, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        auto before = game.WaitForScreen([&](const OnScreen& s) { return ReadyFor(s, d); }, 1.0);
        if (!before)
            continue;
        game.WaitGameTime(0.3, 5.0);
        auto after = game.Look();
        if (after && ReadyFor(*after, d) && after->Hero().x == before->Hero().x &&
            after->Hero().y == before->Hero().y &&
            after->Floor(d.tower, d.floor)->at.x == before->Floor(d.tower, d.floor)->at.x &&
            after->Floor(d.tower, d.floor)->at.y == before->Floor(d.tower, d.floor)->at.y)
            return after;
    }
    return std::nullopt;
}
#endif

}  // namespace WindowDriver
