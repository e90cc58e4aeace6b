// Where things go on screens of every shape: the 9:16 layout fitted in the safe area on its short
// side, edges held to the points they are anchored to, the world's view kept whole.

#include <gtest/gtest.h>

#include <string>

#include "platform/ScreenFit.h"

namespace {

std::string Name(const ScreenFit& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + " safe " + std::to_string(s.safe.top) +
           "," + std::to_string(s.safe.bottom);
}

}  // namespace

TEST(ScreenFit, TheLayoutFitsTheSafeAreaAndHeldEdgesReachItsBorders) {
    struct Case {
        ScreenFit screen;
        Vector2 origin;  // the pixel of the canvas's (0, 0)
        float scale;
        float top;          // where an edge at 1800 held to the top lands, in canvas units
        float right;        // an edge at 1080 held to the right
        float bleedBottom;  // an edge at 0 held to the bottom with bleed
        float pixelsPerUnit;
    } cases[] = {
        {{1080, 1920}, {0, 0}, 1.0f, 1800.0f, 1080.0f, 0.0f, 96.0f},
        {{1080, 2400}, {0, 240}, 1.0f, 2040.0f, 1080.0f, -240.0f, 96.0f},
        {{1536, 2048}, {192, 0}, 2048.0f / 1920.0f, 1800.0f, 1080.0f + 180.0f, 0.0f, 102.4f},
        {{720, 1280}, {0, 0}, 2.0f / 3.0f, 1800.0f, 1080.0f, 0.0f, 64.0f},
        // A notch and a home bar: the layout shrinks into what is left, and the top edge stays
        // clear of the notch while a bleeding bottom edge still reaches the screen's border.
        {{1080, 2400, {0, 60, 0, 120}}, {0, 210}, 1.0f, 1950.0f, 1080.0f, -210.0f, 96.0f},
        {{1080, 1920, {0, 0, 0, 192}}, {54, 0}, 0.9f, 1800.0f, 1140.0f, 0.0f, 86.4f},
    };
    for (const Case& c : cases) {
        const ScreenFit& s = c.screen;
        SCOPED_TRACE(Name(s));
        const Vector2 origin = s.ToScreen({0, 0});
        EXPECT_NEAR(origin.x, c.origin.x, 1e-3f);
        EXPECT_NEAR(origin.y, c.origin.y, 1e-3f);
        EXPECT_NEAR(s.Scale(), c.scale, 1e-5f);
        const Vector2 back = s.ToCanvas(s.ToScreen({123.0f, 456.0f}));
        EXPECT_NEAR(back.x, 123.0f, 1e-3f);
        EXPECT_NEAR(back.y, 456.0f, 1e-3f);
        EXPECT_NEAR(s.Edge(1, 1800.0f, 1.0f, false), c.top, 1e-2f);
        EXPECT_NEAR(s.Edge(0, 1080.0f, 1.0f, false), c.right, 1e-2f);
        EXPECT_NEAR(s.Edge(1, 0.0f, 0.0f, true), c.bleedBottom, 1e-2f);
        // Held to the middle, nothing moves.
        EXPECT_NEAR(s.Edge(0, 300.0f, 0.5f, false), 300.0f, 1e-3f);
        EXPECT_NEAR(s.Edge(1, 700.0f, 0.5f, false), 700.0f, 1e-3f);
        // The world: a camera of size 10 shows its 20 units of 9:16 view whole.
        EXPECT_NEAR(s.PixelsPerUnit(10.0f), c.pixelsPerUnit, 1e-3f);
        const ScreenFit::Box view = s.ReferenceBox();
        EXPECT_LE(view.w, static_cast<float>(s.width) + 1e-3f);
        EXPECT_LE(view.h, static_cast<float>(s.height) + 1e-3f);
        EXPECT_NEAR(view.w * 16.0f, view.h * 9.0f, 1e-2f);
    }
}

TEST(ScreenFit, InsetsThatLeaveNothingKeepARuleThatHolds) {
    const ScreenFit s{100, 100, {80, 80, 80, 80}};
    const ScreenFit::Box area = s.SafeArea();
    EXPECT_GE(area.w, 1.0f);
    EXPECT_GE(area.h, 1.0f);
    EXPECT_GT(s.Scale(), 0.0f);
    const Vector2 p = s.ToCanvas(s.ToScreen({540, 960}));
    EXPECT_NEAR(p.x, 540.0f, 1e-2f);
    EXPECT_NEAR(p.y, 960.0f, 1e-2f);
}
