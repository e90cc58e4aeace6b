// Every screen in every language at the phone and the tablet size: each text is drawn inside
// the room its place gives it, and lines break only between words, from the sizes and widths
// the desktop renderer lays the texts out with (its fonts, not pixels).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TovrenSdk/SdkState.h"
#include "platform/PlayerPrefs.h"
#include "platform/Strings.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/ButtonLookup.h"
#include "tests/common/SdkSettings.h"
#include "tests/common/TestWorld.h"

namespace {

struct Screen {
    const char* name;
    const char* scene;
    int level;  // stored level index: the 11th offers a weapon
    std::vector<const char*> taps;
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
};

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
            SdlOffscreen shot(width, height);
            int texts = 0;
            shot.renderer().OnLaid(
                [&texts](const GameObject& o, const std::string& text, const SdlRenderer::Fitted& f) {
                    ++texts;
                    const std::string what = o.name + " \"" + text + "\" at " + std::to_string(f.size) +
                                             " px (asked " + std::to_string(f.asked) + ")";
                    if (f.wrap <= 0)
                        EXPECT_LE(f.line, f.room + 1.0f) << what << " runs past its room " << f.room;
                    else
                        EXPECT_LE(f.widestWord, f.wrap + 1.0f)
                            << what << " has a word wider than its line " << f.wrap << ": it would break";
                });
            shot.Render(*w);
            EXPECT_GT(texts, 0) << "nothing was drawn";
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
