// Every screen in every language at the phone and the tablet size: each text is drawn inside
// the room its place gives it, as wide and as high, never below its smallest size, and lines
// break only between words, from the sizes, widths and lines the desktop renderer lays the
// texts out with (its fonts, not pixels).

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TovrenSdk/SdkState.h"
#include "platform/PlayerPrefs.h"
#include "platform/Strings.h"
#include "platform/ads/AdNetworkSimulator.h"
#include "platform/sdl/DrawWalk.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/ButtonLookup.h"
#include "tests/common/SdkSettings.h"
#include "tests/common/TestWorld.h"

namespace {

// What the simulated ads put over the screen: the desktop's full-screen ad counting down or
// watched, its banner, or the simulated network's own video ad.
enum class Ad { None, Counting, Watched, Banner, Video };

struct Screen {
    const char* name;
    const char* scene;
    int level;  // stored level index: the 11th offers a weapon
    std::vector<const char*> taps;
    Ad ad = Ad::None;
};

const Screen kScreens[] = {
    {"menu", "Menu", 0, {}},
    {"shop", "Menu", 0, {"Shop"}},
    {"spin", "Menu", 0, {"Spin"}},
    {"settings", "Menu", 0, {"Settings"}},
    {"level list", "Menu", 0, {"LevelsReveal", "LevelsReveal", "LevelsReveal", "Levels"}},
    {"weapon offer", "Playing Scene", 10, {}},
    {"level", "Playing Scene", 0, {}},
    {"paused", "Playing Scene", 0, {"Pause"}},
    {"settings in a level", "Playing Scene", 0, {"Pause", "PauseSettings"}},
    {"win", "Win", 0, {}},
    {"lose", "Lose", 0, {}},
    {"update", "Update Scene", 0, {}},
    {"full-screen ad", "Menu", 0, {}, Ad::Counting},
    {"full-screen ad watched", "Menu", 0, {}, Ad::Watched},
    {"banner ad", "Menu", 0, {}, Ad::Banner},
    {"video ad", "Menu", 0, {}, Ad::Video},
};

// A simulated network that fills every request at once, its video lasting five seconds.
std::shared_ptr<AdNetworkSimulator> ShowVideoAd(TestWorld& w) {
    AdSimulatorConfig config;
    config.initLatency = 0;
    config.rewarded.fillRate = 1.0;
    config.rewarded.loadLatency = 0;
    config.rewarded.showDuration = 5.0;
    auto sim = std::make_shared<AdNetworkSimulator>(config);
    sim->InitializeSdk();
    sim->LoadRewardedAd("r");
    w->RunFor(0.5);
    sim->ShowRewardedAd("r", "", "");
    w->RunFor(0.5);
    return sim;
}

class TextFit : public ::testing::TestWithParam<std::string_view> {
protected:
    void SetUp() override {
        Tovren::SdkState::Reset();
        ConfigureSdk("freeAds=true");
        ASSERT_TRUE(Strings::Use(GetParam()));
    }
    void TearDown() override {
        Strings::Use("en");
        Tovren::SdkState::Reset();
    }
};

TEST_P(TextFit, EveryTextStaysInItsRoomOnEveryScreen) {
    for (auto [width, height] : {std::pair{1080, 1920}, std::pair{1536, 2048}})
        for (const Screen& screen : kScreens) {
            SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(width) + "x" +
                         std::to_string(height));
            TestWorld w(WorldOptions{.screenWidth = width, .screenHeight = height});
            PlayerPrefs::SetInt("Level", screen.level);
            w->LoadSceneNow(screen.scene);
            w->RunFor(2.5);  // the menu's buttons slide in, the win screen's way on shows
            for (const char* tap : screen.taps) {
                Button* b = ButtonLookup::Find(tap);
                ASSERT_NE(b, nullptr) << "no active button " << tap;
                b->Click();
                w->RunFor(0.5);
            }
            std::shared_ptr<AdNetworkSimulator> video;
            if (screen.ad == Ad::Video)
                video = ShowVideoAd(w);
            SdlOffscreen shot(width, height);
            std::map<std::string, std::string> shown;
            SdlOverlay overlay;
            if (screen.ad == Ad::Counting || screen.ad == Ad::Watched)
                overlay.ShowFullScreen(Strings::Get("ad.rewarded_from", {"SimNetwork"}), 5.0, nullptr);
            if (screen.ad == Ad::Watched)
                overlay.Update(6.0);
            if (screen.ad == Ad::Banner)
                overlay.ShowBanner(Strings::Get("ad.banner"));
            shot.renderer().OnLaid(
                [&shown](const std::string& name, const std::string& text, const SdlRenderer::Fitted& f) {
                    shown[name] = text;
                    const std::string what = name + " \"" + text + "\" at " + std::to_string(f.size) +
                                             " px (asked " + std::to_string(f.asked) + ")";
                    const int smallest = static_cast<int>(std::ceil(f.asked * DrawWalk::kSmallestShare));
                    EXPECT_GE(std::lround(f.size), smallest)
                        << what << " is below the smallest size " << smallest;
                    if (f.wrap <= 0)
                        EXPECT_LE(f.line, f.room + 1.0f) << what << " runs past its room " << f.room;
                    else
                        EXPECT_LE(f.widestWord, f.wrap + 1.0f)
                            << what << " has a word wider than its line " << f.wrap << ": it would break";
                    EXPECT_LE(static_cast<float>(f.lines) * f.lineHeight, f.tall + 1.0f)
                        << what << " takes " << f.lines << " lines of " << f.lineHeight
                        << " px, more than its " << f.tall << " px high place";
                });
            shot.Render(*w, &overlay);
            EXPECT_FALSE(shown.empty()) << "nothing was drawn";
            // The full-screen ad's mark and close button speak the player's language too.
            if (screen.ad == Ad::Video) {
                EXPECT_EQ(shown["Countdown"], Strings::Get("ad.reward_in_seconds", {"5"}));
            }
            if (screen.ad == Ad::Counting) {
                EXPECT_EQ(shown["AdLabel"], Strings::Get("ad.full_screen"));
                EXPECT_EQ(shown["AdClose"], Strings::Get("ad.close_mark"));
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit,
                         ::testing::ValuesIn(Strings::Codes().begin(), Strings::Codes().end()),
                         [](const auto& param) {
                             std::string name;
                             for (char c : param.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
