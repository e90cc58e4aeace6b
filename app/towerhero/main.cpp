// towerhero: the game in a desktop window, or one frame of any scene rendered to a PNG.
//
//   towerhero [--data-dir DIR] [--server URL] [--windowed WxH] [--assets-dir DIR] [--scene NAME]
//             [--level N] [--report FILE] [--safe-area TOP,BOTTOM] [--lang CODE]
//   towerhero --screenshot OUT.png --scene NAME [--level N] [--drops T:F,...] [--after SECONDS] [--size WxH]
//             [--tap NAME[,NAME...]] [--safe-area TOP,BOTTOM] [--lang CODE]
//
// --tap presses buttons before the shot, in order and half a second of game time apart: the
// first active button whose object name or caption is NAME. --after then counts from the last
// press. A NAME no active button has ends the run with exit code 2 and the list of them.
//
// --lang shows the game in that language for this run (en es pt-BR fr de ru tr ja ko zh-Hans;
// another code is English, with a warning); without it the choice made in Settings, else the
// desktop's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
//
// The window starts at "Splash" when that scene is registered, otherwise at the first scene of
// the game's flow that is. Screenshots need no display: they render in software into memory,
// with a fresh data folder unless --data-dir is given. --report keeps FILE up to date with where
// the hero, the floors and the interface are on screen, for tests that drive the window.
// --safe-area keeps the interface clear of what a phone's notch and home bar would take from the
// top and the bottom of the screen (pixels of the window or the shot; none by default).

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TovrenSdk/TovrenConfig.h"
#include "app/OptionValue.h"
#include "app/ServedLevels.h"
#include "app/towerhero/LevelPreview.h"
#include "app/towerhero/ScreenReport.h"
#include "app/towerhero/ScreenshotPlay.h"
#include "content/AppStart.h"
#include "platform/Debug.h"
#include "platform/PlayerPrefs.h"
#include "platform/World.h"
#include "platform/sdl/SdlFrontEnd.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/ui/ButtonLookup.h"

namespace {

struct Args {
    std::string dataDir, server, assetsDir, screenshot, scene, report, language;
    std::vector<ScreenshotPlay::Drop> drops;  // played before a screenshot
    int width = 540, height = 960;
    bool sizeGiven = false;
    ScreenInsets safeArea;
    std::optional<int> level;
    double after = 0.5;
    std::vector<std::string> taps;
};

[[noreturn]] void Usage(const std::string& error) {
    if (!error.empty())
        std::fprintf(stderr, "towerhero: %s\n", error.c_str());
    std::fprintf(
        stderr,
        "usage: towerhero [--data-dir DIR] [--server URL] [--windowed WxH] [--assets-dir DIR] [--scene "
        "NAME]\n"
        "                 [--level N] [--report FILE] [--safe-area TOP,BOTTOM] [--lang CODE]\n"
        "       towerhero --screenshot OUT.png --scene NAME [--level N] [--drops T:F,...] [--after SECONDS] "
        "[--size WxH]\n"
        "                 [--tap NAME[,NAME...]] [--safe-area TOP,BOTTOM] [--lang CODE]\n");
    std::exit(error.empty() ? 0 : 2);
}

Args Parse(int argc, char** argv) {
    Args a;
    std::vector<std::string> v(argv + 1, argv + argc);
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string& k = v[i];
        if (k == "--help" || k == "-h")
            Usage("");
        if (i + 1 >= v.size())
            Usage("missing value after " + k);
        const std::string& value = v[++i];
        if (k == "--data-dir") {
            a.dataDir = value;
        } else if (k == "--server") {
            a.server = value;
        } else if (k == "--assets-dir") {
            a.assetsDir = value;
        } else if (k == "--windowed" || k == "--size") {
            auto size = OptionValue::ScreenSize(value);
            if (!size)
                Usage(k + " wants WIDTHxHEIGHT, got \"" + value + "\"");
            std::tie(a.width, a.height) = *size;
            a.sizeGiven = true;
        } else if (k == "--safe-area") {
            auto insets = OptionValue::TopBottom(value);
            if (!insets)
                Usage("--safe-area wants TOP,BOTTOM in pixels, got \"" + value.substr(0, 200) + "\"");
            a.safeArea.top = static_cast<float>(insets->first);
            a.safeArea.bottom = static_cast<float>(insets->second);
        } else if (k == "--screenshot") {
            a.screenshot = value;
        } else if (k == "--scene") {
            a.scene = value;
        } else if (k == "--lang") {
            a.language = value;
        } else if (k == "--report") {
            a.report = value;
        } else if (k == "--level") {
            a.level = OptionValue::Number<int>(value);
            if (!a.level || *a.level < 1)
                Usage("--level wants a level number from 1, got \"" + value + "\"");
        } else if (k == "--drops") {
            try {
                a.drops = ScreenshotPlay::Parse(value);
            } catch (const std::invalid_argument& e) {
                Usage(std::string("--drops: ") + e.what());
            }
        } else if (k == "--after") {
            auto after = OptionValue::Number<double>(value);
            if (!after || *after < 0 || *after > 3600)
                Usage("--after wants seconds (0 to 3600), got \"" + value + "\"");
            a.after = *after;
        } else if (k == "--tap") {
            size_t from = 0;
            while (from <= value.size()) {
                size_t comma = value.find(',', from);
                std::string name =
                    value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                if (name.empty() || name.size() > 100)
                    Usage("--tap wants button names separated by commas, got \"" + value.substr(0, 200) +
                          "\"");
                a.taps.push_back(name);
                if (a.taps.size() > 100)
                    Usage("--tap takes at most 100 presses");
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
        } else {
            Usage("unknown option " + k);
        }
    }
    if (!a.taps.empty() && a.screenshot.empty())
        Usage("--tap needs --screenshot");
    if (!a.screenshot.empty() && a.scene.empty())
        Usage("--screenshot needs --scene NAME");
    return a;
}

std::string DefaultDataDir() {
    namespace fs = std::filesystem;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "towerhero").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "towerhero").string();
    return "towerhero-data";
}

// The scene the window opens on.
std::string StartScene() {
    for (const char* name : {"Splash", "Menu", "Playing Scene"}) {
        if (!World::SceneExists(name))
            continue;
        if (std::string(name) != "Splash")
            Debug::Log(std::string("No \"Splash\" scene; starting at \"") + name + "\"");
        return name;
    }
    Debug::Log(std::string("No game scene is registered; starting at \"") + LevelPreview::kScene + "\"");
    return LevelPreview::kScene;
}

// Presses the first active button named `name` (object name or caption); false, with the list
// of what could be pressed, when there is none.
bool Tap(const std::string& name) {
    if (Button* b = ButtonLookup::Find(name)) {
        b->Click();
        return true;
    }
    std::fprintf(stderr, "towerhero: no active button \"%s\" in \"%s\"; the active buttons are:\n",
                 name.c_str(), SceneManager::ActiveSceneName().c_str());
    for (Button* b : ButtonLookup::ActiveButtons()) {
        const std::string& own = b->gameObject()->name;
        const std::string caption = ButtonLookup::CaptionOf(*b);
        std::fprintf(stderr, "  %s%s\n", own.c_str(),
                     caption.empty() || caption == own ? "" : (" (\"" + caption + "\")").c_str());
    }
    return false;
}

int Screenshot(const Args& a) {
    if (!World::SceneExists(a.scene)) {
        std::fprintf(stderr, "towerhero: no scene \"%s\" is registered\n", a.scene.c_str());
        return 3;
    }
    WorldOptions options;
    options.dataDir = a.dataDir;  // empty: a fresh folder, removed afterwards
    options.assetsDir = a.assetsDir;
    options.screenWidth = a.sizeGiven ? a.width : 1080;
    options.screenHeight = a.sizeGiven ? a.height : 1920;
    options.safeArea = a.safeArea;
    World world(options);
    AppStart::Run(a.language);
    if (a.level)
        PlayerPrefs::SetInt("Level", *a.level - 1);
    SdlOffscreen shot(options.screenWidth, options.screenHeight, a.assetsDir);
    world.RequestScene(a.scene);
    world.Step();
    if (!a.drops.empty())
        ScreenshotPlay::Play(world, a.drops);
    for (const std::string& name : a.taps) {
        world.RunFor(0.5);
        if (!Tap(name))
            return 2;
    }
    world.RunFor(a.after);
    shot.Render(world);
    if (!shot.SavePng(a.screenshot))
        return 4;
    std::printf("Wrote %s (scene \"%s\" after %.2f s, %dx%d)\n", a.screenshot.c_str(),
                world.activeSceneName().c_str(), a.after, shot.width(), shot.height());
    return 0;
}

int Play(const Args& a) {
    WorldOptions options;
    options.dataDir = a.dataDir.empty() ? DefaultDataDir() : a.dataDir;
    options.assetsDir = a.assetsDir;
    options.screenWidth = a.width;
    options.screenHeight = a.height;
    // The game's server client reads its address from here.
    if (!a.server.empty())
        setenv("TH_SERVER_URL", a.server.c_str(), 1);
    World world(options);
    AppStart::Run(a.language);
    Debug::Log("Data in " + options.dataDir);
    // The first frame never waits for the server: the last good set plays meanwhile, and the
    // server's is played if it comes before a level starts.
    ServedLevels::Background served(ServedLevels::ConfiguredUrl(), std::chrono::milliseconds(3000));
    bool levelStarted = false;
    if (a.level)
        PlayerPrefs::SetInt("Level", *a.level - 1);
    std::optional<ScreenReport::Writer> report;
    if (!a.report.empty())
        report.emplace(a.report);
    FrontEndOptions window;
    window.width = a.width;
    window.height = a.height;
    window.safeArea = a.safeArea;
    window.assetsDir = a.assetsDir;
    // Scene changes are logged so that a person (or the window test) can follow the flow.
    SdlFrontEnd* shown = nullptr;
    window.afterFrame = [last = std::string(), &shown, &report, &served, &levelStarted](World& w) mutable {
        if (w.activeSceneName() != last) {
            last = w.activeSceneName();
            Debug::Log("Scene \"" + last + "\"");
        }
        levelStarted = levelStarted || w.activeSceneName() == "Playing Scene";
        served.Poll(!levelStarted);
        if (shown)
            shown->overlay().FollowSimulatedBanner(
                {Tovren::TovrenConfig::CONFIG.maxBannerBottom, Tovren::TovrenConfig::CONFIG.maxBannerTop});
        if (report)
            report->Frame(w);
        return true;
    };
    SdlFrontEnd front(window);
    shown = &front;
    if (!a.scene.empty() && !World::SceneExists(a.scene)) {
        std::fprintf(stderr, "towerhero: no scene \"%s\" is registered\n", a.scene.c_str());
        return 3;
    }
    world.RequestScene(a.scene.empty() ? StartScene() : a.scene);
    return front.Run(world);
}

}  // namespace

int main(int argc, char** argv) {
    Args args = Parse(argc, argv);
    LevelPreview::Register();
    try {
        return args.screenshot.empty() ? Play(args) : Screenshot(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "towerhero: %s\n", e.what());
        return 1;
    }
}
