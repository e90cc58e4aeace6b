// Plays levels through the real window: the game under a virtual X display, driven by mouse
// drags aimed at where the game reports the hero and the floors are on screen, as a player
// aims at what he sees. The drop lists are the shipped ones (levels/solutions.json), naming
// tower and floor; where those are on screen is read from the running game at the moment of
// each drop, and a drop waits until both the hero and that floor are on screen below the
// interface, so a level whose next tower stays off screen fails here.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/FileUtil.h"
#include "platform/World.h"
#include "tests/platform/sdl/WindowDriver.h"

namespace {

using namespace WindowDriver;

constexpr int kWidth = 540, kHeight = 960;
constexpr double kDropWait = 40.0;  // wall seconds for the hero and the next floor to be ready
constexpr double kEndWait = 60.0;   // wall seconds for the end of a level after the last drop

std::string SourceDir() {
    return TH_REPO_DIR;
}

// The known drop list of level `number` (from 1).
std::vector<Drop> KnownDrops(int number) {
    return WindowDriver::KnownDrops(SourceDir() + "/levels/solutions.json", number);
}

std::string Where(const OnScreen& s) {
    return s.json().dump();
}

// Closes the weapon offer of the levels that make one, by its button on screen.
void DeclineOffer(const Game& game, const Display& display) {
    auto screen = game.Look();
    if (!screen || !screen->Find("AdsWeapon"))
        return;
    for (const char* name : {"Close", "NoThanks", "NoThanksButton"})
        if (auto button = screen->Find(name); button && button->button) {
            display.Click(button->at);
            game.WaitForScreen([](const OnScreen& s) { return !s.Find("AdsWeapon"); }, 10.0);
            return;
        }
}

// Plays the drops in the window; empty on a win, else what went wrong.
std::string PlayLevel(const Game& game, const Display& display, const std::vector<Drop>& drops) {
    auto first =
        game.WaitForScreen([](const OnScreen& s) { return s.scene() == "Playing Scene" && s.HasHero(); }, 60);
    if (!first)
        return "the level never showed the hero:\n" + game.log();
    DeclineOffer(game, display);
    for (size_t i = 0; i < drops.size(); ++i) {
        const Drop d = drops[i];
        const std::string name = "drop " + std::to_string(i + 1) + " (" + std::to_string(d.tower) + ":" +
                                 std::to_string(d.floor) + ")";
        auto ready = WaitUntilDroppable(game, d, kDropWait);
        if (!ready) {
            auto now = game.Look();
            return name + ": the hero and that floor were never both free and on screen:\n" +
                   (now ? Where(*now) : std::string("no screen report"));
        }
        display.Drag(ready->Hero(), ready->Floor(d.tower, d.floor)->at);
        // The fight has begun, or the hero stands where he was let go.
        game.WaitGameTime(0.3, 5.0);
    }
    if (!game.Logged("Scene \"Win\"", kEndWait)) {
        auto now = game.Look();
        return "the drops did not win:\n" + (now ? Where(*now) : std::string()) + "\n" + game.log();
    }
    return "";
}

std::string SkipUnlessDrivable() {
    if (!World::SceneExists("Playing Scene") || !World::SceneExists("Win"))
        return "\"Playing Scene\" and \"Win\" are not both registered: no level to play in the window";
    return WhyNot();
}

}  // namespace

TEST(WindowPlay, LevelOneIsWonWithMouseDragsAndProgressSurvivesQuitting) {
    if (auto why = SkipUnlessDrivable(); !why.empty())
        GTEST_SKIP() << why;
    Display display(kWidth, kHeight);
    ASSERT_TRUE(display.up()) << "Xvfb did not start";
    std::string data = FileUtil::MakeTempDir("th-window");
    std::string settings = FileUtil::Join(data, "settings.json"), player = FileUtil::Join(data, "player.txt");
    {
        Game game(display, data, {"--scene", "Playing Scene"}, "game1");
        ASSERT_TRUE(game.Logged("First frame", 60)) << game.log();
        ASSERT_TRUE(display.PlaceWindow()) << game.log();
        // Before the first drag the tutorial hand shows on screen, on its way from the hero to
        // the first floor to drop on.
        auto taught = game.WaitForScreen(
            [](const OnScreen& s) { return s.HeroFree() && s.Floor(1, 0) && s.TutorialHand().has_value(); },
            30);
        ASSERT_TRUE(taught) << "no tutorial hand on level 1 before the first drag\n" << game.log();
        {
            auto hand = *taught->TutorialHand();
            Point hero = taught->Hero(), floor = taught->Floor(1, 0)->at;
            EXPECT_GT(hand.w, 20);
            EXPECT_GT(hand.h, 20);
            EXPECT_GE(hand.x, 0);
            EXPECT_LE(hand.x + hand.w, kWidth);
            EXPECT_GE(hand.y, taught->freeTop());
            EXPECT_LE(hand.y + hand.h, kHeight);
            constexpr int kSlack = 4;
            EXPECT_GE(hand.tip.x, std::min(hero.x, floor.x) - kSlack) << Where(*taught);
            EXPECT_LE(hand.tip.x, std::max(hero.x, floor.x) + kSlack) << Where(*taught);
            EXPECT_GE(hand.tip.y, std::min(hero.y, floor.y) - kSlack) << Where(*taught);
            EXPECT_LE(hand.tip.y, std::max(hero.y, floor.y) + kSlack) << Where(*taught);
            EXPECT_TRUE(hand.tip.x >= hand.x && hand.tip.x <= hand.x + hand.w && hand.tip.y >= hand.y &&
                        hand.tip.y <= hand.y + hand.h)
                << "the fingertip is part of the hand";
        }
        std::string error = PlayLevel(game, display, KnownDrops(1));
        ASSERT_TRUE(error.empty()) << error;

        // The free next-level button, then the ad before the next level (it closes by itself).
        auto next =
            game.WaitForScreen([](const OnScreen& s) { return s.Find("NoThanksButton").has_value(); }, 30);
        ASSERT_TRUE(next) << "\"Win\" never showed its \"NoThanksButton\"\n" << game.log();
        display.Click(next->Find("NoThanksButton")->at);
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
        Game game(display, data, {}, "game2");
        ASSERT_TRUE(game.Logged("First frame", 60)) << game.log();
        EXPECT_TRUE(game.Logged("Scene \"Menu\"", 60)) << game.log();
        EXPECT_EQ(game.Quit(), 0) << game.log();
    }
    EXPECT_EQ(levelSaved(), 1) << Slurp(settings);
    EXPECT_EQ(Slurp(player), playerBefore) << "player.txt changed by a run that played nothing";
    FileUtil::RemoveAll(data);
}

// The way home from a level: Escape pauses it and resumes it, the pause button pauses it, and
// its menu button goes to the menu with the level not counted. In windows of the game's shape,
// taller and wider: the game fills each, and a press where the report puts a button takes it.
struct WindowSize {
    int w, h;
};
class WindowHome : public ::testing::TestWithParam<WindowSize> {};

TEST_P(WindowHome, EscapeAndThePauseButtonPauseALevelAndItsMenuButtonGoesHome) {
    if (auto why = SkipUnlessDrivable(); !why.empty())
        GTEST_SKIP() << why;
    const WindowSize size = GetParam();
    Display display(size.w, size.h);
    ASSERT_TRUE(display.up()) << "Xvfb did not start";
    std::string data = FileUtil::MakeTempDir("th-window-home");
    {
        Game game(display, data, {"--scene", "Playing Scene"}, "home");
        ASSERT_TRUE(game.Logged("First frame", 60)) << game.log();
        ASSERT_TRUE(display.PlaceWindow()) << game.log();
        auto shows = [&](const char* name) {
            return game.WaitForScreen([name](const OnScreen& s) { return s.Find(name).has_value(); }, 20);
        };
        auto level = shows("Pause");
        ASSERT_TRUE(level) << game.log();
        // At the top right corner of the window, whatever its shape.
        const auto pause = level->Find("Pause");
        EXPECT_LT(pause->at.y, size.h / 8) << Where(*level);
        EXPECT_GT(pause->at.x, size.w * 3 / 4) << Where(*level);
        display.Key("Escape");
        auto paused = shows("Resume");
        ASSERT_TRUE(paused) << "Escape did not pause the level\n" << game.log();
        EXPECT_FALSE(paused->Find("Pause")) << Where(*paused);
        display.Key("Escape");
        auto back = shows("Pause");
        ASSERT_TRUE(back) << "Escape did not resume the level\n" << game.log();
        display.Click(back->Find("Pause")->at);
        auto menu = shows("Home");
        ASSERT_TRUE(menu) << "the pause button did not pause\n" << game.log();
        display.Click(menu->Find("Home")->at);
        ASSERT_TRUE(game.Logged("Scene \"Menu\"", 30)) << game.log();
        auto home = game.WaitForScreen([](const OnScreen& s) { return s.scene() == "Menu"; }, 20);
        ASSERT_TRUE(home) << game.log();
        auto label = home->Find("LV");
        ASSERT_TRUE(label) << Where(*home);
        EXPECT_EQ(label->text, "Level 1") << "a level left is not counted";
        EXPECT_EQ(game.Quit(), 0) << game.log();
    }
    FileUtil::RemoveAll(data);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowHome,
                         ::testing::Values(WindowSize{kWidth, kHeight}, WindowSize{540, 1200},
                                           WindowSize{768, 1024}),
                         [](const auto& size) {
                             return std::to_string(size.param.w) + "x" + std::to_string(size.param.h);
                         });

// One game process per level, each its own test, so ctest runs them side by side.
class WindowLevel : public ::testing::TestWithParam<int> {};

TEST_P(WindowLevel, IsWonThroughTheWindow) {
    if (auto why = SkipUnlessDrivable(); !why.empty())
        GTEST_SKIP() << why;
    const int number = GetParam();
    std::vector<Drop> drops = KnownDrops(number);
    ASSERT_FALSE(drops.empty()) << "level " << number << " has no drop list in levels/solutions.json";
    Display display(kWidth, kHeight);
    ASSERT_TRUE(display.up()) << "Xvfb did not start";
    std::string data = FileUtil::MakeTempDir("th-window-level");
    {
        Game game(display, data, {"--scene", "Playing Scene", "--level", std::to_string(number)});
        ASSERT_TRUE(game.Logged("First frame", 60)) << game.log();
        ASSERT_TRUE(display.PlaceWindow()) << game.log();
        std::string error = PlayLevel(game, display, drops);
        EXPECT_TRUE(error.empty()) << "level " << number << ": " << error;
        game.Quit();
    }
    FileUtil::RemoveAll(data);
}

// 8 and 13 are boss levels; 12 opens with the weapon offer; 31 is a stacked level with a boss.
INSTANTIATE_TEST_SUITE_P(Levels, WindowLevel, ::testing::Values(3, 5, 8, 12, 13, 31),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "Level" + std::to_string(p.param);
                         });
