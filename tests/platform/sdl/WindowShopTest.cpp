// The economy loop through the real window: a level is won and its bonus collected for a video,
// the game is started again on the menu, a skin is bought and equipped in the shop, the free
// spin is taken, and the next level is played wearing the skin. Every press is aimed at where
// the game reports the button is on screen; every step is checked in the player's record on
// disk. Videos come from the ad simulator with a short, always-filled rewarded format.

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/FileUtil.h"
#include "platform/World.h"
#include "tests/platform/sdl/WindowDriver.h"

namespace {

using namespace WindowDriver;

constexpr int kWidth = 540, kHeight = 960;

std::vector<Drop> KnownDrops(int number) {
    return WindowDriver::KnownDrops(std::string(TH_REPO_DIR) + "/levels/solutions.json", number);
}

// Plays the drops, each once the hero and that floor are free and on screen and the view has
// come to rest; empty on a win, else what went wrong.
std::string PlayLevel(const Game& game, const Display& display, const std::vector<Drop>& drops) {
    if (drops.empty())
        return "no known drops";
    for (Drop d : drops) {
        auto still = WaitUntilDroppable(game, d, 40);
        if (!still)
            return "drop " + std::to_string(d.tower) + ":" + std::to_string(d.floor) +
                   " never became possible";
        display.Drag(still->Hero(), still->Floor(d.tower, d.floor)->at);
        game.WaitGameTime(0.3, 5.0);
    }
    return game.Logged("Scene \"Win\"", 60) ? "" : "the drops did not win:\n" + game.log();
}

// Clicks the named button once it shows and can be used; false when it never does.
bool Press(const Game& game, const Display& display, const std::string& name, double seconds = 20) {
    auto screen = game.WaitForScreen(
        [&](const OnScreen& s) {
            auto e = s.Find(name);
            return e && e->button && e->interactable;
        },
        seconds);
    if (!screen)
        return false;
    display.Click(screen->Find(name)->at);
    return true;
}

nlohmann::json Record(const std::string& path) {
    auto doc = nlohmann::json::parse(Slurp(path), nullptr, false);
    return doc.is_object() ? doc : nlohmann::json::object();
}

int Coins(const std::string& path) {
    return Record(path).value("coin", -1);
}

}  // namespace

TEST(WindowShop, AWonBonusBuysASkinTheNextLevelWearsItAndTheFreeSpinPays) {
    if (!World::SceneExists("Menu") || !World::SceneExists("Playing Scene"))
        GTEST_SKIP() << "the menu and the levels are not both registered";
    if (auto why = WhyNot(); !why.empty())
        GTEST_SKIP() << why;
    Display display(kWidth, kHeight);
    ASSERT_TRUE(display.up()) << "Xvfb did not start";
    std::string data = FileUtil::MakeTempDir("th-window-shop");
    const std::string player = FileUtil::Join(data, "player.txt"),
                      settings = FileUtil::Join(data, "settings.json");

    // Videos that always come and last a second; no interstitial, app-open or banner in the way.
    const std::string ads = FileUtil::Join(data, "ads.json");
    ASSERT_EQ(FileUtil::WriteAtomic(ads, R"({"seed": 3, "initLatency": 0.1, "formats": {
        "interstitial": {"fillRate": 0.0, "loadLatency": 0.1},
        "rewarded": {"fillRate": 1.0, "loadLatency": 0.2, "displayFailRate": 0.0, "showDuration": 1.0},
        "banner": {"fillRate": 0.0, "loadLatency": 0.1},
        "appOpen": {"fillRate": 0.0, "loadLatency": 0.1}}})"),
              "");
    setenv("TH_AD_SIMULATOR_CONFIG", ads.c_str(), 1);

    // 1. From the menu, level 1 won in the window; "COLLECT" pays its bonus for a watched video.
    int bonus = 0;
    {
        Game game(display, data, {}, "level1");
        ASSERT_TRUE(game.Logged("Scene \"Menu\"", 60)) << game.log();
        ASSERT_TRUE(display.PlaceWindow()) << game.log();
        game.WaitGameTime(0.8, 10.0);
        ASSERT_TRUE(Press(game, display, "Play")) << game.log();
        std::string error = PlayLevel(game, display, KnownDrops(1));
        ASSERT_TRUE(error.empty()) << error;
        auto win =
            game.WaitForScreen([](const OnScreen& s) { return s.Find("CollectButton").has_value(); }, 30);
        ASSERT_TRUE(win) << game.log();
        const std::string said = win->Find("CollectButton")->text;
        ASSERT_TRUE(Press(game, display, "CollectButton")) << game.log();
        // The video counts down a second; its close button then pays.
        Pause(2.5);
        display.Click({kWidth * 990 / 1080, kHeight - kHeight * 1830 / 1920});
        ASSERT_TRUE(game.Logged("Scene \"Playing Scene\"", 30, 2)) << game.log();
        bonus = Coins(player);
        EXPECT_GT(bonus, 0) << "collected: " << said << "\n" << Slurp(player);
        EXPECT_EQ(game.Quit(), 0) << game.log();
    }

    // 2. Started again: the menu. The knife (entry 1, 100 coins) is bought and equipped.
    {
        Game game(display, data, {}, "menu");
        ASSERT_TRUE(game.Logged("Scene \"Menu\"", 60)) << game.log();
        ASSERT_TRUE(display.PlaceWindow()) << game.log();
        game.WaitGameTime(0.8, 10.0);  // the side buttons slide in
        ASSERT_TRUE(Press(game, display, "Shop")) << game.log();
        ASSERT_TRUE(Press(game, display, "Buy1")) << game.log();
        ASSERT_TRUE(Eventually([&] { return Coins(player) == bonus - 100; }, 10)) << Slurp(player);
        EXPECT_EQ(Record(player)["unlockedWeaponItemsID"], nlohmann::json::array({1}));
        ASSERT_TRUE(Press(game, display, "Equip1")) << game.log();
        ASSERT_TRUE(Eventually([&] { return Record(player).value("skinEquip", "") == "Skin_Knife"; }, 10))
            << Slurp(player);
        EXPECT_EQ(Record(player)["currentWeaponItemsID"], 1);
        EXPECT_EQ(Coins(player), bonus - 100) << "equipping costs nothing";
        ASSERT_TRUE(Press(game, display, "Close")) << game.log();

        // 3. The free spin pays at once, and its countdown is on disk.
        ASSERT_TRUE(Press(game, display, "Spin")) << game.log();
        const auto before = Record(player);
        ASSERT_TRUE(Press(game, display, "FreeSpin")) << game.log();
        ASSERT_TRUE(game.Logged("End", 30)) << game.log();
        const auto after = Record(player);
        const int won = (after.value("coin", 0) - before.value("coin", 0)) +
                        (after.value("gem", 0) - before.value("gem", 0));
        EXPECT_GT(won, 0) << Slurp(player);
        EXPECT_NE(Slurp(settings).find("SpinReadyAt"), std::string::npos) << Slurp(settings);
        auto spun = game.WaitForScreen([](const OnScreen& s) { return s.Find("FreeSpin").has_value(); }, 5);
        ASSERT_TRUE(spun);
        EXPECT_FALSE(spun->Find("FreeSpin")->interactable) << "the next free spin waits for its countdown";
        ASSERT_TRUE(Press(game, display, "Close")) << game.log();

        // 4. The next level, played wearing the knife.
        ASSERT_TRUE(Press(game, display, "Play")) << game.log();
        ASSERT_TRUE(game.Logged("Hero wears \"Skin_Knife\"", 30)) << game.log();
        std::string error = PlayLevel(game, display, KnownDrops(2));
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_EQ(game.Quit(), 0) << game.log();
    }
    EXPECT_EQ(Record(player).value("skinEquip", ""), "Skin_Knife");
    unsetenv("TH_AD_SIMULATOR_CONFIG");
    FileUtil::RemoveAll(data);
}

namespace {

struct Exited {
    int code = -1;
    std::string out;
};

// The game executable with `args`, its exit code and what it wrote (stdout and stderr).
Exited Towerhero(const std::string& args) {
    Exited r;
    FILE* p = popen((std::string(TH_TOWERHERO_BIN) + " " + args + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) r.out.append(buffer, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

TEST(ScreenshotTap, ButtonsArePressedByNameBeforeTheShotAndAnUnknownNameListsWhatIsThere) {
    std::string data = FileUtil::MakeTempDir("th-tap");
    const std::string shot = FileUtil::Join(data, "shop.png");
    ASSERT_EQ(FileUtil::WriteAtomic(FileUtil::Join(data, "player.txt"), R"({"coin":120})"), "");
    Exited bought = Towerhero("--screenshot " + shot + " --scene Menu --data-dir " + data +
                              " --tap Shop,Buy1,Equip1 --after 0.2");
    EXPECT_EQ(bought.code, 0) << bought.out;
    EXPECT_TRUE(fs::exists(shot));
    auto record = nlohmann::json::parse(Slurp(FileUtil::Join(data, "player.txt")), nullptr, false);
    EXPECT_EQ(record.value("coin", -1), 20) << bought.out;
    EXPECT_EQ(record.value("skinEquip", ""), "Skin_Knife");

    Exited unknown =
        Towerhero("--screenshot " + shot + " --scene Menu --data-dir " + data + " --tap Shop,Nowhere");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.out.find("no active button \"Nowhere\""), std::string::npos) << unknown.out;
    EXPECT_NE(unknown.out.find("  Buy1"), std::string::npos) << "the shop's buttons are listed:\n"
                                                             << unknown.out;
    EXPECT_EQ(unknown.out.find("  Play"), std::string::npos) << "the menu's own are hidden behind the shop";
    FileUtil::RemoveAll(data);
}
