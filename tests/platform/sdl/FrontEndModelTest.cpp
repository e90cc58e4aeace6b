// The front end's pure parts: the ad overlay, figure poses, the sprite files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "content/BattlefieldTemplates.h"
#include "game/economy/SpinController.h"
#include "platform/FileUtil.h"
#include "platform/Render.h"
#include "platform/sdl/DrawWalk.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/sdl/SdlSpriteCache.h"
#include "platform/sdl/SkeletonPose.h"
#include "tests/common/TestWorld.h"
#include "tests/platform/sdl/PixelProbe.h"

TEST(SdlOverlay, FullScreenAdCountsDownAndReportsWhetherItWasWatched) {
    SdlOverlay o;
    std::vector<bool> results;
    o.ShowFullScreen("Rewarded", 3.0, [&](bool watched) { results.push_back(watched); });
    EXPECT_EQ(o.CountdownText(), "3");
    o.Update(0.5);
    EXPECT_EQ(o.CountdownText(), "3");
    o.Update(1.0);
    EXPECT_EQ(o.CountdownText(), "2");
    // A press anywhere is taken from the game; only the close button closes.
    const ScreenFit screen;
    EXPECT_TRUE(o.PointerDown({540.0f, 960.0f}, screen));
    EXPECT_TRUE(o.fullScreenVisible());
    EXPECT_TRUE(o.PointerDown(SdlOverlay::CloseButton(screen).centre, screen));
    EXPECT_FALSE(o.fullScreenVisible());
    EXPECT_EQ(results, std::vector<bool>{false});

    o.ShowFullScreen("Interstitial", 1.0, [&](bool watched) { results.push_back(watched); });
    o.Update(5.0);
    EXPECT_EQ(o.CountdownText(), "");
    // A second ad replaces the first, which counts as closed.
    o.ShowFullScreen("Next", 2.0, [&](bool watched) { results.push_back(watched); });
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    o.CloseFullScreen();
    EXPECT_EQ(results, (std::vector<bool>{false, true, false}));
    o.CloseFullScreen();
    EXPECT_EQ(results.size(), 3u);
}

TEST(SdlOverlay, BannerTakesOnlyPressesOnItsStripAndIsDrawnAtTheBottom) {
    SdlOverlay o;
    const ScreenFit screen;
    EXPECT_FALSE(o.PointerDown({540.0f, 50.0f}, screen));
    o.ShowBanner("Banner");
    EXPECT_TRUE(o.PointerDown({540.0f, 50.0f}, screen));
    EXPECT_FALSE(o.PointerDown({540.0f, 400.0f}, screen));

    TestWorld w;
    w.AddMainCamera();
    SdlOffscreen shot(540, 960);
    shot.Render(*w, &o);
    auto cream = [](auto p) { return p.r > 230 && p.g > 220 && p.b > 190; };
    EXPECT_GT(Fraction(shot, {0, 900, 540, 960}, cream), 0.5);
    EXPECT_EQ(Fraction(shot, {0, 600, 540, 800}, cream), 0.0);

    o.ShowFullScreen("Ad", 5.0, nullptr);
    shot.Render(*w, &o);
    EXPECT_LT(Fraction(shot, {0, 0, 540, 100}, IsSky), 0.01);
}

TEST(SkeletonPose, AnimationNamesPickVisiblePoses) {
    SkeletonPose still = SkeletonPose::For("something", 1.0f, true);
    EXPECT_EQ(still.offset, Vector2(0.0f));
    EXPECT_EQ(still.rotation, 0.0f);

    SkeletonPose dead = SkeletonPose::For("dead", 3.0f, false);
    EXPECT_NEAR(std::abs(dead.rotation), 90.0f, 0.01f);
    EXPECT_LT(dead.alpha, 0.5f);
    EXPECT_GT(SkeletonPose::For("dead", 0.1f, false).alpha, 0.99f);

    EXPECT_GT(SkeletonPose::For("Drag", 0.0f, true).offset.y, 0.1f);
    EXPECT_GT(SkeletonPose::For("attack_sword", 0.25f, false).offset.x, 0.2f);
    // A finished one-shot attack comes back to rest.
    EXPECT_NEAR(SkeletonPose::For("attack_sword", 5.0f, false).offset.x, 0.0f, 1e-4f);
    EXPECT_GT(SkeletonPose::For("win", 0.3f, true).offset.y, 0.2f);
    // A fall turns the figure over and fades it (where it lies is the fallen test's matter).
    EXPECT_GT(std::abs(SkeletonPose::For("fall", 1.0f, false).rotation), 60.0f);
    EXPECT_LT(SkeletonPose::For("fall", 1.0f, false).alpha, 0.6f);
    EXPECT_LT(SkeletonPose::For("pickUp", 0.22f, false).scale.y, 0.9f);
    EXPECT_NE(SkeletonPose::For("slap", 0.17f, false).weaponSwing, 0.0f);
    // Idle breathes: two moments of the loop differ.
    EXPECT_NE(SkeletonPose::For("idle", 0.3f, true).offset.y, SkeletonPose::For("idle", 0.9f, true).offset.y);
}

// Parse works on the file's text alone. The first sample has an XML declaration before the root
// and mixes double and single quotes, and both must be read.
TEST(SdlSpriteCache, ReadsSizePivotAndFacingFromTheRootElement) {
    auto info = SdlSpriteCache::Parse(
        R"(<?xml version="1.0"?><svg xmlns="x" width="60" height='120' data-pivot="0.5 0" data-facing="left"><rect/></svg>)");
    EXPECT_TRUE(info.found);
    EXPECT_EQ(info.pixels, Vector2(60.0f, 120.0f));
    EXPECT_EQ(info.pivot, Vector2(0.5f, 0.0f));
    // Facing is a sign: left is -1.
    EXPECT_EQ(info.facing, -1.0f);
    // An unreadable width and a missing height fall back to 100 by 100, and a missing pivot to the
    // centre.
    auto plain = SdlSpriteCache::Parse(R"(<svg width="bad"></svg>)");
    EXPECT_EQ(plain.pixels, Vector2(100.0f, 100.0f));
    EXPECT_EQ(plain.pivot, Vector2(0.5f));
    EXPECT_FALSE(SdlSpriteCache::Parse("not an image").found);

    int previous = 0;
    // Bucket rounds a pixel height up to a shared size. It must cover the height up to 2048, never
    // shrink as the height grows, and waste little: for 99 the result may be at most 99 + 24 + 8 =
    // 131, while tiny heights may go up to 16.
    for (int h = 1; h < 3000; h += 7) {
        int b = SdlSpriteCache::Bucket(h);
        EXPECT_GE(b, std::min(h, 2048));
        EXPECT_GE(b, previous);
        EXPECT_LE(b, std::max(16, h + h / 4 + 8));
        previous = b;
    }
}

// Names are gathered from the battlefield templates where they can be read, and from the lists
// here otherwise. A sprite named elsewhere has to be added by hand to be checked.
TEST(SpriteArt, EverySpriteTheGameNamesHasArt) {
    std::vector<std::string> names{"coin",       "diamond",         "button",   "Hero",
                                   "Chest_open", "ChestBonus_open", "Gate_open"};
    const auto& t = BattlefieldTemplates::Get();
    names.push_back(t.topSprite);
    names.push_back(t.middleSprite);
    // The sprite is read straight from the component, so a prefab put in these lists must have a
    // SpriteRenderer.
    for (const auto* list : {&t.enemies, &t.weapons, &t.items, &t.traps})
        for (const Prefab& p : *list) names.push_back(p->GetComponent<SpriteRenderer>()->sprite);
    for (const Prefab* p :
         {&t.floor, &t.chest, &t.princess, &t.gate, &t.key, &t.chestBonus, &t.princessBonus})
        names.push_back((*p)->GetComponent<SpriteRenderer>()->sprite);
    // The prefix is joined on below, so "Ax1" stands for the sprite "Skin_Ax1" and the file
    // Skin_Ax1.svg.
    for (const char* family :
         {"Ax",      "Ax1",     "Ax2",     "Ax3",    "Ax4",    "Hammer", "Hammer2", "Hammer3",
          "Hammer4", "Hammer5", "Hammer6", "Knife",  "Knife2", "Knife3", "Pistol",  "Pistol2",
          "Sword",   "Sword2",  "Sword3",  "Sword4", "Sword5", "Sword6", "Sword7",  "Sword8"})
        names.push_back(std::string("Skin_") + family);
    for (const char* boss : {"Bunny", "Daddy", "Flower", "FourArm", "Freddy", "King", "Lizard", "LongArm",
                             "Mommy", "Nightmare", "Poppy", "Retile", "SnackeGuy"})
        names.push_back(std::string("Boss_") + boss);

    TestWorld w;
    SdlOffscreen shot(64, 64);
    std::string dir = FileUtil::Join(TH_DEFAULT_ASSETS_DIR, "sprites");
    for (const auto& name : names) {
        auto text = FileUtil::ReadText(FileUtil::Join(dir, name + ".svg"));
        // A missing file ends the test, since the next line reads the text; a file that does not
        // parse is noted and the loop goes on.
        ASSERT_TRUE(text.has_value()) << "no art for sprite " << name;
        EXPECT_TRUE(SdlSpriteCache::Parse(*text).found) << name;
    }
}

// The desktop's rasterizer applies a group's opacity to each shape in it, so overlapping shapes
// of one see-through group (the cloud puffs) would show bright where they overlap; the art bakes
// such a group's look into its shapes instead.
TEST(SpriteFiles, NoSpriteAsksForTheOpacityOfAGroup) {
    const std::regex groupOpacity(R"(<g\b[^>]*\bopacity\s*=)");
    const std::string dir = FileUtil::Join(TH_DEFAULT_ASSETS_DIR, "sprites");
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".svg")
            continue;
        auto text = FileUtil::ReadText(entry.path().string());
        ASSERT_TRUE(text.has_value()) << entry.path();
        ++read;
        EXPECT_FALSE(std::regex_search(*text, groupOpacity)) << entry.path().filename();
    }
    EXPECT_GT(read, 0);
}

namespace {

// A target whose text widths do not scale exactly with the size, as hinted glyphs do not: each
// letter is a whole number of pixels wide, rounded up.
class RoundingTextTarget : public DrawTarget {
public:
    struct Drawn {
        std::string text;
        int size;
        float wrap;
        DrawPoint at;
        TextAlign align;
    };
    std::vector<Drawn> texts;
    SpriteInfo none;

    static float Width(const std::string& s, int size) {
        return static_cast<float>(s.size()) * std::ceil(static_cast<float>(size) * 0.62f);
    }
    const SpriteInfo& Lookup(const std::string&) override { return none; }
    bool Sprite(const std::string&, Use, const DrawRect&, Color, float, DrawPoint, bool, float) override {
        return false;
    }
    void Fill(const DrawRect&, Color) override {}
    void FillTurned(const DrawRect&, Color, float) override {}
    bool Text(const std::string& s, float px, float wrap, bool, Color, DrawPoint at,
              TextAlign align) override {
        texts.push_back({s, static_cast<int>(std::lround(px)), wrap, at, align});
        return true;
    }
    float LineWidth(const std::string& s, int size) override { return Width(s, size); }
    float WidestWord(const std::string& s, int size) override {
        float widest = 0;
        size_t start = 0;
        while (start <= s.size()) {
            size_t end = s.find(' ', start);
            if (end == std::string::npos)
                end = s.size();
            widest = std::max(widest, Width(s.substr(start, end - start), size));
            start = end + 1;
        }
        return widest;
    }
    void PushClip(const DrawRect&) override {}
    void PopClip() override {}
};

// One caption on a panel or button of `size` (a Button when `button`), alone on the canvas,
// drawn once: the texts the walk drew.
struct Caption {
    Vector2 size;
    bool button;
    Vector2 rect;
    float y;
    const char* text;
    float fontSize;
};
std::vector<RoundingTextTarget::Drawn> DrawCaption(TestWorld& world, const Caption& c) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* parent = GameObject::Create("Button");
    parent->transform.SetParent(&canvas->transform, false);
    parent->transform.SetPosition({540.0f, 960.0f, 0.0f});
    parent->AddComponent<UIRect>()->size = c.size;
    if (c.button)
        parent->AddComponent<Button>();
    GameObject* caption = GameObject::Create("Caption");
    caption->transform.SetParent(&parent->transform, false);
    caption->transform.SetPosition({540.0f, c.y, 0.0f});
    caption->AddComponent<UIRect>()->size = c.rect;
    caption->AddComponent<UIText>()->text = c.text;
    caption->GetComponent<UIText>()->fontSize = c.fontSize;
    world->Step();
    RoundingTextTarget target;
    DrawWalk walk;
    walk.Draw(*world, target, nullptr);
    return target.texts;
}

}  // namespace

// A caption too wide for its button is made smaller, never broken inside a word: at every
// screen size the word fits the line it is given.
TEST(DrawWalkText, ACaptionTooWideForItsButtonShrinksAndNeverBreaksAWord) {
    for (auto [w, h] :
         {std::pair{1170, 2080}, std::pair{1080, 1920}, std::pair{540, 960}, std::pair{720, 1280}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TestWorld world(WorldOptions{.screenWidth = w, .screenHeight = h});
        const auto texts = DrawCaption(world, {{170, 170}, true, {1000, 52}, 850.0f, "SETTINGS", 48});
        ASSERT_EQ(texts.size(), 1u);
        const auto& t = texts[0];
        ASSERT_GT(t.wrap, 0.0f) << "too wide for one line at its size";
        EXPECT_LE(RoundingTextTarget::Width(t.text, t.size), std::floor(t.wrap))
            << "size " << t.size << " breaks the word at " << t.wrap;
    }
}

// A word far too long for its button is not shrunk out of sight: it keeps the smallest share
// of its size (and runs past its room, which the text fit test of every language catches).
TEST(DrawWalkText, ACaptionShrinksNoFurtherThanItsSmallestSize) {
    TestWorld world(WorldOptions{.screenWidth = 1080, .screenHeight = 1920});
    const auto texts =
        DrawCaption(world, {{170, 170}, false, {1000, 52}, 960.0f, "UNBEATABLEHEROICALLY", 50});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_GE(texts[0].size, std::ceil(50 * DrawWalk::kSmallestShare));
}

// A short word on a short button wider than high ("English" on the settings' language button)
// keeps clear of the button's rounded ends: drawn to the rim, it read as running off the button.
TEST(DrawWalkText, ACaptionKeepsOffTheRoundedEndsOfItsButton) {
    TestWorld world(WorldOptions{.screenWidth = 1080, .screenHeight = 1920});
    const auto texts = DrawCaption(world, {{200, 110}, true, {200, 110}, 960.0f, "English", 44});
    ASSERT_EQ(texts.size(), 1u);
    // At least a fifth of the button's height clear at each end.
    EXPECT_LE(RoundingTextTarget::Width(texts[0].text, texts[0].size), 200.0f - 2.0f * 0.2f * 110.0f)
        << "drawn at " << texts[0].size << " px";
}

// The menu's side captions are drawn at one size, each on one line, at every screen size.
TEST(DrawWalkText, TheMenuSideCaptionsShareOneSizeOnOneLine) {
    for (auto [w, h] : {std::pair{1170, 2080}, std::pair{1080, 1920}, std::pair{540, 960}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TestWorld world(WorldOptions{.screenWidth = w, .screenHeight = h});
        world->LoadSceneNow("Menu");
        world->RunFor(1.0);
        for (int tap = 0; tap < 3; ++tap) {
            GameObject::Find("LevelsReveal")->GetComponent<Button>()->Click();
            world->Step();
        }
        RoundingTextTarget target;
        DrawWalk walk;
        walk.Draw(*world, target, nullptr);
        std::vector<int> sizes;
        for (const auto& t : target.texts)
            if (t.text == "SHOP" || t.text == "SPIN" || t.text == "SETTINGS" || t.text == "LEVELS") {
                EXPECT_EQ(t.wrap, 0.0f) << t.text;
                sizes.push_back(t.size);
            }
        ASSERT_EQ(sizes.size(), 4u);
        for (int size : sizes) EXPECT_EQ(size, sizes.front());
    }
}

// A settings row's caption ends before its switch begins, the longest ("Sound effects") too.
TEST(DrawWalkText, EverySettingsCaptionEndsBeforeItsSwitch) {
    const int w = 1080, h = 1920;
    TestWorld world(WorldOptions{.screenWidth = w, .screenHeight = h});
    world->LoadSceneNow("Menu");
    world->RunFor(1.0);
    GameObject::Find("Settings")->GetComponent<Button>()->Click();
    world->RunFor(0.5);
    RoundingTextTarget target;
    DrawWalk walk;
    walk.Draw(*world, target, nullptr);
    struct Row {
        const char* caption;
        const char* toggle;
    };
    for (const Row& r :
         {Row{"Music", "Music"}, Row{"Sound effects", "Sound"}, Row{"Vibration", "Vibration"}}) {
        SCOPED_TRACE(r.caption);
        const RoundingTextTarget::Drawn* drawn = nullptr;
        for (const auto& t : target.texts)
            if (t.text == r.caption)
                drawn = &t;
        ASSERT_NE(drawn, nullptr);
        ASSERT_EQ(drawn->align, TextAlign::Left);
        const float end = drawn->at.x + RoundingTextTarget::Width(drawn->text, drawn->size);
        Button* toggle = nullptr;
        for (Button* b : FindObjectsOfType<Button>())
            if (b->gameObject()->name == r.toggle && b->isActiveAndEnabled())
                toggle = b;
        ASSERT_NE(toggle, nullptr);
        const float left = toggle->transform().position().x - toggle->GetComponent<UIRect>()->size.x * 0.5f;
        EXPECT_LT(end + 20.0f, left) << "the caption runs into its switch";
    }
}

// A video badge sits on its button's corner, clear of the end of the button's caption.
TEST(DrawWalkText, AVideoBadgeNeverCoversItsButtonsCaption) {
    const int w = 1080, h = 1920;
    struct Screen {
        const char* scene;
        std::vector<std::string> taps;
        const char* button;
    };
    const std::vector<Screen> screens = {
        {"Menu", {"Spin"}, "AdSpin"}, {"Win", {}, "CollectButton"}, {"Lose", {}, "SkipButton"}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.button);
        TestWorld world(WorldOptions{.screenWidth = w, .screenHeight = h});
        world->LoadSceneNow(screen.scene);
        world->RunFor(1.0);
        for (const auto& tap : screen.taps) {
            GameObject::Find(tap)->GetComponent<Button>()->Click();
            world->RunFor(0.5);
        }
        GameObject* button = GameObject::Find(screen.button);
        if (auto* spin = FindObjectOfType<SpinController>(); !button && spin)
            button = spin->adsSpinBtn->gameObject();
        ASSERT_NE(button, nullptr);
        button->SetActive(true);  // the spin again shows only after a spin
        RoundingTextTarget target;
        DrawWalk walk;
        walk.Draw(*world, target, nullptr);
        const std::string caption =
            button->transform.Find("Text")->gameObject()->GetComponent<UIText>()->text;
        const RoundingTextTarget::Drawn* drawn = nullptr;
        for (const auto& t : target.texts)
            if (t.text == caption)
                drawn = &t;
        ASSERT_NE(drawn, nullptr) << caption;
        const float end = drawn->at.x + RoundingTextTarget::Width(drawn->text, drawn->size) * 0.5f;
        Transform* badge = button->transform.Find("VideoBadge");
        ASSERT_NE(badge, nullptr);
        const float left = badge->position().x - badge->gameObject()->GetComponent<UIRect>()->size.x * 0.5f;
        EXPECT_LT(end, left) << caption;
    }
}

// The simulated banner's text keeps inside the strip at every screen size.
TEST(DrawWalkText, TheBannerTextFitsTheStrip) {
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{540, 960}, std::pair{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TestWorld world(WorldOptions{.screenWidth = w, .screenHeight = h});
        world->Step();
        SdlOverlay overlay;
        overlay.ShowBanner("Ad: banner from the simulated network");
        RoundingTextTarget target;
        DrawWalk walk;
        walk.Draw(*world, target, &overlay);
        ASSERT_EQ(target.texts.size(), 1u);
        const auto& t = target.texts[0];
        const float width = t.wrap > 0 ? RoundingTextTarget().WidestWord(t.text, t.size)
                                       : RoundingTextTarget::Width(t.text, t.size);
        EXPECT_LE(width, static_cast<float>(w)) << "size " << t.size;
        EXPECT_GE(t.at.x - width * 0.5f, -0.5f);
    }
}
