// The game uses the whole screen, whatever its shape: the counters along the top of the safe
// area, dims and backdrops over all of it, the ad banner along the bottom, and every button on
// screen where the screen report says it is, so that a press there (or --tap by its name) takes
// it. Read from the presentation model (the report's boxes and the pointer's hit test), not pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TovrenSdk/SdkState.h"
#include "TovrenSdk/TovrenConfig.h"
#include "content/MenuPanels.h"
#include "game/match/ScreenReading.h"
#include "platform/Camera.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/ui/ButtonLookup.h"
#include "platform/ui/PointerHit.h"
#include "tests/common/TestWorld.h"

namespace {

struct Size {
    int w, h;
    ScreenInsets safe;
};
const Size kSizes[] = {{1080, 1920, {}}, {1080, 2400, {}}, {1536, 2048, {}},
                       {720, 1280, {}},  {1170, 2080, {}}, {1080, 2400, {0, 60, 0, 110}}};

struct View {
    const char* name;
    const char* scene;
    int level;
    std::vector<std::string> taps;
    double after;
    const char* cover;  // what covers the whole screen there
};
const View kViews[] = {
    {"menu", "Menu", 1, {}, 1.0, "Backdrop"},
    {"weapon offer", "Playing Scene", 11, {}, 1.0, "Dim"},
    // Past the camera's opening look over the level, which hides the interface.
    {"level", "Playing Scene", 11, {"Close"}, 8.0, ""},
    {"paused", "Playing Scene", 11, {"Close", "", "Pause"}, 0.5, "PausePanel"},
    {"win", "Win", 1, {}, 2.5, "Background"},
};

// Counters that hold on to the top of the screen, by view.
bool AlongTheTop(const View& v, const std::string& name) {
    if (name == "Coins" || name == "CoinsIcon" || name == "CoinIcon")
        return true;
    const bool level = std::string(v.scene) == "Playing Scene";
    return level && (name == "LV" || name == "Gems" || name == "Pause");
}

class WholeScreen : public ::testing::Test {
protected:
    void SetUp() override {
        Tovren::SdkState::Reset();
        Tovren::TovrenConfig::CONFIG.freeAds = true;
    }
    void TearDown() override { Tovren::SdkState::Reset(); }
};

}  // namespace

TEST_F(WholeScreen, TheInterfaceHoldsOnToTheScreensEdgesAndEveryButtonIsWhereItIsPressed) {
    for (const Size& size : kSizes) {
        for (const View& view : kViews) {
            SCOPED_TRACE(std::string(view.name) + " at " + std::to_string(size.w) + "x" +
                         std::to_string(size.h) + (size.safe.top > 0 ? " with a notch" : ""));
            TestWorld w(WorldOptions{.screenWidth = size.w, .screenHeight = size.h, .safeArea = size.safe});
            PlayerPrefs::SetInt("Level", view.level - 1);
            w->LoadSceneNow(view.scene);
            w->RunFor(0.5);
            for (const std::string& tap : view.taps) {
                if (tap.empty()) {  // the opening look
                    w->RunFor(8.0);
                    continue;
                }
                Button* b = ButtonLookup::Find(tap);
                ASSERT_NE(b, nullptr) << tap;
                b->Click();
                w->RunFor(0.5);
            }
            w->RunFor(view.after);

            const ScreenFit screen = w->screen();
            const float width = static_cast<float>(size.w), height = static_cast<float>(size.h);
            const float safeTop = size.safe.top;
            const float near = 240.0f * screen.Scale();
            bool sawTop = false, sawCover = false, sawButton = false;
            for (const ScreenReading::Element& e : ScreenReading::Interface(*w)) {
                SCOPED_TRACE(e.name);
                const float left = e.x - e.w / 2, right = e.x + e.w / 2, top = e.y - e.h / 2,
                            bottom = e.y + e.h / 2;
                if (AlongTheTop(view, e.name)) {
                    sawTop = true;
                    EXPECT_GE(top, safeTop - 0.5f) << "under the notch";
                    EXPECT_LE(top, safeTop + near) << "far from the top";
                }
                if (e.name == view.cover && e.name != std::string("Dim")) {
                    sawCover = true;
                    EXPECT_LE(left, 0.5f);
                    EXPECT_LE(top, 0.5f);
                    EXPECT_GE(right, width - 0.5f);
                    EXPECT_GE(bottom, height - 0.5f);
                }
                // The offer's dim reaches every edge but the top, where it stops under the
                // counters, which stay readable.
                if (e.name == view.cover && e.name == std::string("Dim")) {
                    sawCover = true;
                    EXPECT_LE(left, 0.5f);
                    EXPECT_GE(right, width - 0.5f);
                    EXPECT_GE(bottom, height - 0.5f);
                    EXPECT_NEAR(top, ScreenReading::FreeTop(*w), 1.0f);
                }
                if (!e.button || !e.interactable || !e.enabled)
                    continue;
                sawButton = true;
                EXPECT_GE(left, -0.5f);
                EXPECT_GE(top, -0.5f);
                EXPECT_LE(right, width + 0.5f);
                EXPECT_LE(bottom, height + 0.5f);
                // A press at its reported middle is a press on it, and --tap finds it by name.
                PointerHit::InterfaceHit hit = PointerHit::Interface(*w, {e.x, height - e.y});
                ASSERT_NE(hit.button, nullptr) << "nothing to press there";
                EXPECT_EQ(hit.button->gameObject()->name, e.name);
                EXPECT_NE(ButtonLookup::Find(e.name), nullptr);
            }
            // The menu's backdrop is a picture of the world, grown over the whole screen.
            if (GameObject* backdrop = GameObject::Find(view.cover)) {
                if (auto* sprite = backdrop->GetComponent<SpriteRenderer>()) {
                    sawCover = true;
                    const Vector3 at = backdrop->transform.position();
                    const Vector3 lo =
                        Camera::main()->WorldToScreenPoint(at - Vector3(sprite->size * 0.5f, 0.0f));
                    const Vector3 hi =
                        Camera::main()->WorldToScreenPoint(at + Vector3(sprite->size * 0.5f, 0.0f));
                    EXPECT_LE(lo.x, 0.5f);
                    EXPECT_LE(lo.y, 0.5f);
                    EXPECT_GE(hi.x, width - 0.5f);
                    EXPECT_GE(hi.y, height - 0.5f);
                }
            }
            EXPECT_TRUE(sawTop) << "no counter along the top";
            EXPECT_TRUE(sawButton);
            EXPECT_EQ(sawCover, *view.cover != 0) << "nothing covers the screen";
        }
    }
}

// The menu's round openers stand down the sides of the safe area, however wide the screen: on a
// tablet they stood in the 9:16 column, a fifth of the screen in from its edges. Each is where the
// screen report says, clear of everything else on the menu, and opens its panel when pressed
// there or tapped by name.
TEST_F(WholeScreen, TheMenusOpenersStandAtTheSidesOfTheSafeAreaAndOpenTheirPanels) {
    // How far in from the side of the safe area an opener's outer edge may stand, in canvas units.
    constexpr float kMargin = 60.0f;
    for (const Size& size : kSizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) +
                     (size.safe.top > 0 ? " with a notch" : ""));
        TestWorld w(WorldOptions{.screenWidth = size.w, .screenHeight = size.h, .safeArea = size.safe});
        w->LoadSceneNow("Menu");
        w->RunFor(0.5);
        for (int tap = 0; tap < 3; ++tap) {  // the level list's opener shows after three
            ASSERT_NE(ButtonLookup::Find("LevelsReveal"), nullptr);
            ButtonLookup::Find("LevelsReveal")->Click();
            w->Step();
        }
        w->RunFor(1.0);  // the openers slide in

        const ScreenFit screen = w->screen();
        const ScreenFit::Box safe = screen.SafeArea();
        const float margin = kMargin * screen.Scale(), height = static_cast<float>(size.h);
        const std::vector<ScreenReading::Element> shown = ScreenReading::Interface(*w);
        for (const MenuPanel& row : MenuPanel::All()) {
            SCOPED_TRACE(row.name);
            auto e = std::find_if(shown.begin(), shown.end(),
                                  [&](const ScreenReading::Element& s) { return s.name == row.name; });
            ASSERT_NE(e, shown.end()) << "not on screen";
            const float left = e->x - e->w / 2, right = e->x + e->w / 2;
            if (row.side == MenuPanel::Side::Left) {
                EXPECT_GE(left, safe.x - 0.5f);
                EXPECT_LE(left, safe.x + margin) << "far from the left of the screen";
            } else {
                EXPECT_LE(right, safe.right() + 0.5f);
                EXPECT_GE(right, safe.right() - margin) << "far from the right of the screen";
            }

            // Nothing else of the menu reaches into the opener or its caption's room (the caption
            // is fitted in that room, the icon in the button).
            GameObject* opener = ButtonLookup::Find(row.name)->gameObject();
            const std::vector<UIRect*> mine = opener->GetComponentsInChildren<UIRect>();
            Transform* room = opener->transform.Find("CaptionRoom");
            ASSERT_NE(room, nullptr);
            for (UIRect* part :
                 {opener->GetComponent<UIRect>(), room->gameObject()->GetComponent<UIRect>()}) {
                const ScreenFit::Box a = part->OnScreen(screen);
                for (UIRect* other : FindObjectsOfType<UIRect>()) {
                    GameObject* o = other->gameObject();
                    if (std::find(mine.begin(), mine.end(), other) != mine.end() || !o->activeInHierarchy() ||
                        !o->GetComponentInParent<Canvas>() || other->bleed != 0)
                        continue;
                    const ScreenFit::Box b = other->OnScreen(screen);
                    EXPECT_FALSE(a.x < b.right() && b.x < a.right() && a.y < b.top() && b.y < a.top())
                        << part->gameObject()->name << " overlaps " << o->name;
                }
            }

            // Pressed where it is reported, then tapped by name, it opens its panel.
            for (bool byName : {false, true}) {
                SCOPED_TRACE(byName ? "--tap" : "pressed at its box");
                if (byName) {
                    ButtonLookup::Find(row.name)->Click();
                } else {
                    w->PointerDown({e->x, height - e->y});
                    w->Step();
                    w->PointerUp({e->x, height - e->y});
                }
                w->RunFor(0.3);
                EXPECT_NE(GameObject::Find(row.PanelName()), nullptr) << "its panel did not open";
                Button* close = ButtonLookup::Find("Close");
                ASSERT_NE(close, nullptr);
                close->Click();
                w->RunFor(0.3);
            }
        }
    }
}

TEST(WholeScreenBanner, TheAdBannerSpansTheWidthOnTheBottomOfTheSafeArea) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const ScreenFit screen{size.w, size.h, size.safe};
        const SdlOverlay::Rect banner = SdlOverlay::Banner(screen);
        const Vector2 a = screen.ToScreen(banner.centre - banner.size * 0.5f, SdlOverlay::kCanvas);
        const Vector2 b = screen.ToScreen(banner.centre + banner.size * 0.5f, SdlOverlay::kCanvas);
        EXPECT_LE(a.x, 0.5f);
        EXPECT_GE(b.x, static_cast<float>(size.w) - 0.5f);
        EXPECT_NEAR(a.y, size.safe.bottom, 0.5f);
        EXPECT_NEAR(b.y - a.y, 160.0f * screen.Scale(SdlOverlay::kCanvas), 0.5f);
        // The full-screen ad's close button sits in the top right corner of the safe area.
        const SdlOverlay::Rect close = SdlOverlay::CloseButton(screen);
        const Vector2 corner = screen.ToScreen(close.centre + close.size * 0.5f, SdlOverlay::kCanvas);
        EXPECT_NEAR(corner.x, static_cast<float>(size.w) - 30.0f * screen.Scale(), 0.5f);
        EXPECT_NEAR(corner.y, static_cast<float>(size.h) - size.safe.top - 30.0f * screen.Scale(), 0.5f);
    }
}
