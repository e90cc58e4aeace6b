// Plays level 1 through the real window: the game under a virtual X display, driven by
// synthetic mouse events, then quits and starts again on the same data folder.
//
// Where to press comes from the same scene played headless at the window's size with the same
// drags: the hero is picked up where he stands and let go over a floor's drop point, after the
// playing camera (which follows the tower cameras) has come to rest. The headless run must win
// too, so a layout change that breaks the plan shows up as a plan failure, not as a window one.
// The window's clock runs on measured frame time, so every wait below is a generous multiple of
// the game time the headless run needed; the level waits for the player while he is idle, so
// waiting longer changes nothing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "content/LevelFile.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Princess.h"
#include "game/battlefield/Tower.h"
#include "game/match/PlayerController.h"
#include "platform/Camera.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/ui/UI.h"
#include "tests/common/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 540, kHeight = 960;
constexpr double kSettle = 1.5;  // game seconds for the playing camera to come to rest
constexpr double kSlack = 3.0;   // window waits: this many times the headless game time...
constexpr double kMargin = 1.0;  // ...plus this many seconds

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& log) {
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
        if (FILE* f = std::freopen(log.c_str(), "w", stderr); !f)
            _exit(126);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits for a child with a deadline; -1 when it is still running.
int WaitFor(pid_t pid, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// Asks a child to stop, and makes sure it has.
int Stop(pid_t pid, double seconds) {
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

std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Polls `done` every 50 ms for up to `seconds` of wall time.
bool Eventually(const std::function<bool()>& done, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

void Pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool Has(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool HeroIdle() {
    Player* hero = Player::Instance.get();
    if (!hero)
        return false;
    PlayerController* pc = hero->playerController.get();
    bool busy = pc && (pc->isAttacking || pc->isPickup || pc->isWinning || pc->isDead || pc->isSlap);
    return hero->canDrag && !busy && !hero->isDragged;
}

// One drag of the plan: wait this much game time, then carry the hero from `from` to `to`
// (screen pixels, origin bottom-left).
struct Drag {
    double waitBefore;
    Vector2 from, to;
};

struct Plan {
    std::vector<Drag> drags;
    double winWait = 0;         // game time from the last drop to the "Win" scene
    double nextButtonWait = 0;  // game time from "Win" to the free next-level button showing
    Vector2 nextButton{0.0f};   // its centre on screen
    std::string error;
};

// Plays level 1 headless, dropping on the given floors of tower 1 (indices in its floor list at
// the moment of the drop), and writes down where and when every press happened.
Plan MakePlan(const std::vector<int>& floors) {
    Plan plan;
    WorldOptions o;
    o.screenWidth = kWidth;
    o.screenHeight = kHeight;
    TestWorld w(o);
    // Other tests in this program may have narrowed the level list; the window plays the shipped one.
    LevelFile::UseDefaultFolder();
    PlayerPrefs::SetInt("Level", 0);
    w->LoadSceneNow("Playing Scene");
    // The towers build their floors in their first frames.
    w->RunFor(0.5);
    auto until = [&](const std::function<bool()>& ready, double limit) { return w->RunUntil(ready, limit); };
    for (int floor : floors) {
        double start = w->time();
        if (!until(HeroIdle, 30.0)) {
            plan.error = "the hero never became free to drag";
            return plan;
        }
        w->RunFor(kSettle);
        GameObject* level = GameObject::FindWithTag("LevelPrefab");
        Tower* tower = level && level->transform.childCount() > 1
                           ? level->transform.GetChild(1)->gameObject()->GetComponent<Tower>()
                           : nullptr;
        // A negative index asks for the floor holding the princess, wherever she is by then.
        if (tower && floor < 0)
            for (size_t i = 0; i < tower->floor.size(); ++i)
                if (tower->floor[i] && tower->floor[i]->GetComponentInChildren<Princess>())
                    floor = static_cast<int>(i);
        if (!tower || floor < 0 || floor >= static_cast<int>(tower->floor.size()) || !tower->floor[floor] ||
            tower->floor[floor]->transform.childCount() == 0) {
            plan.error = "tower 1 has no floor " + std::to_string(floor) + " with a drop point";
            return plan;
        }
        Vector2 from = Vector2(Player::Instance->transform().position()) + Vector2(0.0f, 0.6f);
        Vector2 to = Vector2(tower->floor[floor]->transform.GetChild(0)->position()) + Vector2(0.0f, 0.6f);
        plan.drags.push_back({w->time() - start, w.ToScreen(from), w.ToScreen(to)});
        w.Drag(from, to);
    }
    double dropped = w->time();
    if (!until([&] { return w->activeSceneName() == "Win"; }, 30.0)) {
        plan.error = "the drops did not win level 1 headless (scene \"" + w->activeSceneName() + "\")";
        return plan;
    }
    plan.winWait = w->time() - dropped;
    double won = w->time();
    GameObject* next = nullptr;
    until(
        [&] {
            next = GameObject::Find("NoThanksButton");
            return next && next->activeInHierarchy();
        },
        30.0);
    if (!next || !next->activeInHierarchy()) {
        plan.error = "\"Win\" never showed its \"NoThanksButton\"";
        return plan;
    }
    plan.nextButtonWait = w->time() - won;
    Vector3 c = next->transform.position();
    float scale = Canvas::ScaleFor(kWidth, kHeight, {1080.0f, 1920.0f});
    plan.nextButton = {kWidth * 0.5f + (c.x - 540.0f) * scale, kHeight * 0.5f + (c.y - 960.0f) * scale};
    return plan;
}

// A virtual display on a free number, and the game in it.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int n = 90;
        while (n < 400 && (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                           fs::exists("/tmp/.X" + std::to_string(n) + "-lock")))
            ++n;
        number_ = n;
        name_ = ":" + std::to_string(n);
        std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
        pid_ = Spawn({"Xvfb", name_, "-screen", "0", size, "-nolisten", "tcp"}, {}, "/dev/null");
        Eventually([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number_)); }, 10.0);
    }
    ~VirtualDisplay() { Stop(pid_, 5); }
    bool up() const { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number_)); }
    const std::string& name() const { return name_; }
    int Xdo(const std::string& args) const {
        return std::system(("DISPLAY=" + name_ + " xdotool " + args + " >/dev/null 2>&1").c_str());
    }
    // X coordinates are top-left; the game's screen pixels are bottom-left.
    std::string At(Vector2 p) const {
        return std::to_string(static_cast<int>(p.x)) + " " + std::to_string(kHeight - static_cast<int>(p.y));
    }

private:
    int number_ = 0;
    std::string name_;
    pid_t pid_ = -1;
};

class Game {
public:
    Game(const VirtualDisplay& display, const std::string& data, const std::string& log,
         std::vector<std::string> extra = {})
        : log_(log) {
        std::vector<std::string> argv{TH_TOWERHERO_BIN, "--data-dir", data, "--windowed",
                                      std::to_string(kWidth) + "x" + std::to_string(kHeight)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // SDL 2.26 never shuts its session-bus library down, and that library's few hundred
        // bytes would turn every sanitizer run's exit code into a failure; leaks in our own code
        // are caught by the in-process tests.
        pid_ = Spawn(
            argv, {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}, log);
    }
    ~Game() {
        if (pid_ > 0)
            Stop(pid_, 10);
    }
    std::string log() const { return Slurp(log_); }
    bool Logged(const std::string& what, double seconds, size_t times = 1) const {
        return Eventually([&] { return Count(log(), what) >= times; }, seconds);
    }
    // Closes the window the way a user would: SDL turns the signal into a quit.
    int Quit() {
        int rc = Stop(pid_, 20);
        pid_ = -1;
        return rc;
    }

private:
    std::string log_;
    pid_t pid_ = -1;
};

}  // namespace

TEST(WindowPlay, LevelOneIsWonWithMouseDragsAndProgressSurvivesQuitting) {
    if (!World::SceneExists("Playing Scene") || !World::SceneExists("Win"))
        GTEST_SKIP()
            << "\"Playing Scene\" and \"Win\" are not both registered: no level to play in the window";
    if (!Has("Xvfb") || !Has("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/deps installs them)";

    // Beat the 5 on the bottom floor, then go straight for the princess.
    Plan plan = MakePlan({0, -1});
    ASSERT_TRUE(plan.error.empty()) << plan.error;

    VirtualDisplay display;
    ASSERT_TRUE(display.up()) << "Xvfb did not start on " << display.name();
    std::string data = FileUtil::MakeTempDir("th-window");
    std::string settings = FileUtil::Join(data, "settings.json"), player = FileUtil::Join(data, "player.txt");
    {
        Game game(display, data, FileUtil::Join(data, "game1.log"), {"--scene", "Playing Scene"});
        ASSERT_TRUE(game.Logged("First frame", 60)) << game.log();
        ASSERT_EQ(display.Xdo("search --sync --onlyvisible --name 'Tower Hero' windowmove %@ 0 0"), 0)
            << game.log();
        for (const Drag& d : plan.drags) {
            Pause(d.waitBefore * kSlack + kMargin);
            // Press, carry in small steps like a hand would, let go.
            display.Xdo("mousemove " + display.At(d.from) + " sleep 0.1 mousedown 1 sleep 0.1");
            for (int i = 1; i <= 10; ++i)
                display.Xdo("mousemove " + display.At(d.from + (d.to - d.from) * (i / 10.0f)) +
                            " sleep 0.03");
            display.Xdo("sleep 0.1 mouseup 1");
        }
        ASSERT_TRUE(game.Logged("Scene \"Win\"", plan.winWait * kSlack + 20)) << game.log();

        // The free next-level button, then the ad before the next level (it closes by itself).
        Pause(plan.nextButtonWait * kSlack + kMargin);
        display.Xdo("mousemove " + display.At(plan.nextButton) + " sleep 0.1 click 1");
        ASSERT_TRUE(game.Logged("Scene \"Playing Scene\"", 60, 2)) << game.log();
        EXPECT_EQ(game.Quit(), 0) << game.log();
    }
    ASSERT_TRUE(fs::exists(settings)) << "nothing saved on quit";
    auto levelSaved = [&] {
        nlohmann::json saved = nlohmann::json::parse(Slurp(settings), nullptr, false);
        return saved.is_object() && saved["ints"].is_object() && saved["ints"].contains("Level")
                   ? saved["ints"]["Level"].get<int>()
                   : -1;
    };
    EXPECT_EQ(levelSaved(), 1) << "level 1 won and left, so level 2 (index 1) is next:\n" << Slurp(settings);
    ASSERT_TRUE(fs::exists(player)) << "no player.txt after a won level";
    // Closing the window pauses the game first, which writes the player's record.
    std::string playerBefore = Slurp(player);
    EXPECT_TRUE(nlohmann::json::parse(playerBefore, nullptr, false).is_object())
        << "player.txt: " << playerBefore;

    // Start again from the real start on the same folder: the game comes up on the next level.
    {
        Game game(display, data, FileUtil::Join(data, "game2.log"));
        ASSERT_TRUE(game.Logged("First frame", 60)) << game.log();
        EXPECT_TRUE(game.Logged("Scene \"Menu\"", 60)) << game.log();
        EXPECT_EQ(game.Quit(), 0) << game.log();
    }
    EXPECT_EQ(levelSaved(), 1) << Slurp(settings);
    EXPECT_EQ(Slurp(player), playerBefore) << "player.txt changed by a run that played nothing";
    FileUtil::RemoveAll(data);
}
