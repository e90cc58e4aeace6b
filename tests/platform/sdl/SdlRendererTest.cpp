#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/towerhero/LevelPreview.h"
#include "content/BattlefieldTemplates.h"
#include "game/battlefield/Enemy.h"
#include "platform/FileUtil.h"
#include "platform/Render.h"
#include "platform/Scenery.h"
#include "platform/SpriteInfo.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlTextCache.h"
#include "platform/ui/UI.h"
#include "tests/common/TestWorld.h"
#include "tests/platform/sdl/PixelProbe.h"

namespace {

GameObject* Sprite(const std::string& name, Vector3 at, Vector2 size) {
    GameObject* o = GameObject::Create(name);
    o->transform.localPosition = at;
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = name;
    r->size = size;
    return o;
}

WorldText* Text(const std::string& text, Vector3 at, Color color) {
    GameObject* o = GameObject::Create("Label");
    o->transform.localPosition = at;
    auto* t = o->AddComponent<WorldText>();
    t->text = text;
    t->fontSize = 1.0f;
    t->color = color;
    return t;
}

bool IsRed(SdlOffscreen::Rgba p) {
    return p.r > 200 && p.g < 60 && p.b < 60;
}

}  // namespace

TEST(SdlRenderer, WorldSpritesAndTextsLandWhereTheCameraPutsThem) {
    TestWorld w;
    w.AddMainCamera(5.0f);
    GameObject* king = Sprite("Char_King", {-2.0f, -2.0f, 0.0f}, {2.0f, 2.4f});
    Text("42", {2.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    w->Step();
    SdlOffscreen shot(540, 960);
    shot.Render(*w);

    // The figure stands on its position (bottom pivot): its body fills the box above it.
    PixelRegion body = RegionAround(shot, {-2.0f, -0.8f, 0.0f}, 0.6f, 0.6f);
    EXPECT_LT(Fraction(shot, body, IsSky), 0.2);
    PixelRegion below = RegionAround(shot, {-2.0f, -3.0f, 0.0f}, 0.6f, 0.4f);
    EXPECT_GT(Fraction(shot, below, IsSky), 0.95);

    PixelRegion label = RegionAround(shot, {2.0f, 2.0f, 0.0f}, 0.7f, 0.5f);
    EXPECT_GT(Fraction(shot, label, IsRed), 0.05);
    PixelRegion elsewhere = RegionAround(shot, {-2.0f, 3.0f, 0.0f}, 1.0f, 1.0f);
    EXPECT_EQ(Fraction(shot, elsewhere, IsRed), 0.0);

    // Inactive objects are not drawn.
    king->SetActive(false);
    shot.Render(*w);
    EXPECT_GT(Fraction(shot, body, IsSky), 0.95);
}

TEST(SdlRenderer, LevelTemplateShowsOccupantsAndTheirNumbers) {
    TestWorld w;
    GameObject* level = LevelPreview::SpawnLevel(0);
    ASSERT_NE(level, nullptr);
    LevelPreview::AddCamera(level);
    w->Step(2);
    SdlOffscreen shot(1080, 1920);
    shot.Render(*w);

    auto enemies = FindObjectsOfType<Enemy>();
    int checked = 0;
    for (Enemy* e : enemies) {
        auto* label = e->GetComponentInChildren<WorldText>();
        if (!label || label->text.empty() || !e->gameObject()->activeInHierarchy())
            continue;
        Vector3 at = label->transform().position();
        Vector3 s = Camera::main()->WorldToScreenPoint(at);
        if (s.x < 60 || s.x > 1020 || s.y < 60 || s.y > 1860)
            continue;
        // Numbers are white with a dark outline; the figure below them is not the wall or sky.
        PixelRegion text = RegionAround(shot, at, 0.3f, 0.2f);
        EXPECT_GT(Fraction(shot, text, [](auto p) { return p.r > 230 && p.g > 230 && p.b > 230; }), 0.05)
            << label->text;
        EXPECT_GT(Fraction(shot, text, [](auto p) { return p.r < 60 && p.g < 60 && p.b < 60; }), 0.02)
            << label->text;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no occupant label on screen";
    EXPECT_GT(shot.renderer().lastFrame().sprites, 3);
}

TEST(SdlRenderer, AnimatorBoolsPickTheOpenedVariant) {
    TestWorld w;
    w.AddMainCamera(2.0f);
    GameObject* chest = Sprite("Chest", {0, 0, 0}, {2.4f, 2.0f});
    auto* anim = chest->AddComponent<Animator>();
    w->Step();
    SdlOffscreen shot(270, 480);
    ASSERT_TRUE(shot.renderer().SpriteExists("Chest_open"));
    shot.Render(*w);
    // The opened chest (standing on its position) shows its gold above the box: the top band
    // changes.
    PixelRegion lid = RegionAround(shot, {0.0f, 1.5f, 0.0f}, 0.8f, 0.3f);
    auto gold = [](auto p) { return p.r > 220 && p.g > 170 && p.b < 120; };
    double closed = Fraction(shot, lid, gold);
    anim->SetBool("isOpened", true);
    shot.Render(*w);
    EXPECT_GT(Fraction(shot, lid, gold), closed + 0.05);
}

TEST(SdlRenderer, FiguresWithoutSpritesAreDrawnAsTheHeroHoldingTheSkinsWeapon) {
    TestWorld w;
    w.AddMainCamera(2.0f);
    GameObject* hero = GameObject::Create("Hero");
    auto* skel = hero->AddComponent<SkeletonAnimation>();
    skel->SetAnimation(0, "idle", true);
    w->Step();
    SdlOffscreen shot(270, 480);
    shot.Render(*w);
    int bare = shot.renderer().lastFrame().sprites;
    PixelRegion body = RegionAround(shot, {0.0f, 0.5f, 0.0f}, 0.15f, 0.3f);
    EXPECT_LT(Fraction(shot, body, IsSky), 0.3);
    skel->SetSkin("Skin_Sword3");
    shot.Render(*w);
    EXPECT_EQ(shot.renderer().lastFrame().sprites, bare + 1);
}

TEST(SdlRenderer, CanvasIsFittedOnTheShortSideAndButtonsShowTheirState) {
    TestWorld w;
    GameObject* canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<Canvas>();
    GameObject* b = GameObject::Create("Play");
    b->transform.SetParent(&canvasObject->transform);
    b->transform.localPosition = {540.0f, 960.0f, 0.0f};
    b->AddComponent<UIRect>()->size = {400.0f, 400.0f};
    auto* image = b->AddComponent<Image>();
    image->color = {0.0f, 0.8f, 0.0f, 1.0f};
    auto* button = b->AddComponent<Button>();
    w->Step();

    // A window wider than 9:16: the canvas is fitted on its height (540 x 960) in the middle;
    // the world's sky fills the sides, never black.
    SdlOffscreen shot(900, 960);
    shot.Render(*w);
    EXPECT_TRUE(IsSky(shot.PixelAt(100, 480)));
    EXPECT_TRUE(IsSky(shot.PixelAt(800, 480)));
    // Canvas centre = view centre; 400 canvas units are 200 pixels there.
    EXPECT_TRUE(Near(shot.PixelAt(450, 480), 0, 204, 0, 8));
    EXPECT_TRUE(Near(shot.PixelAt(450 + 95, 480 + 95), 0, 204, 0, 8));
    EXPECT_FALSE(Near(shot.PixelAt(450 + 110, 480), 0, 204, 0, 40));

    button->pressed = true;
    shot.Render(*w);
    auto pressed = shot.PixelAt(450, 480);
    EXPECT_LT(pressed.g, 190);
    EXPECT_GT(pressed.g, 100);

    button->pressed = false;
    button->interactable = false;
    shot.Render(*w);
    auto disabled = shot.PixelAt(450, 480);
    EXPECT_LT(disabled.g, 150);

    b->SetActive(false);
    shot.Render(*w);
    EXPECT_FALSE(Near(shot.PixelAt(450, 480), 0, 204, 0, 60));
}

TEST(SdlRenderer, UiTextFollowsItsAlignmentAndScrollListsClip) {
    TestWorld w;
    GameObject* canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<Canvas>();
    GameObject* label = GameObject::Create("Title");
    label->transform.SetParent(&canvasObject->transform);
    label->transform.localPosition = {540.0f, 1500.0f, 0.0f};
    label->AddComponent<UIRect>()->size = {1000.0f, 200.0f};
    auto* text = label->AddComponent<UIText>();
    text->text = "LEVEL 1";
    text->fontSize = 120.0f;
    text->color = {1.0f, 0.0f, 0.0f, 1.0f};
    text->alignment = TextAlign::Left;

    // A list whose second row lies outside its area.
    GameObject* area = GameObject::Create("Area");
    area->transform.SetParent(&canvasObject->transform);
    area->transform.localPosition = {540.0f, 600.0f, 0.0f};
    area->AddComponent<UIRect>()->size = {400.0f, 300.0f};
    GameObject* content = GameObject::Create("Content");
    content->transform.SetParent(&area->transform);
    content->transform.localPosition = {0.0f, 100.0f, 0.0f};
    auto* list = content->AddComponent<ScrollLayout>();
    list->spacing = 300.0f;
    for (int i = 0; i < 2; ++i) {
        GameObject* row = GameObject::Create("Row");
        row->transform.SetParent(&content->transform);
        row->AddComponent<UIRect>()->size = {300.0f, 100.0f};
        row->AddComponent<Image>()->color = {1.0f, 0.0f, 0.0f, 1.0f};
    }
    w->Step();
    SdlOffscreen shot(1080, 1920);
    shot.Render(*w);

    auto red = [](auto p) { return p.r > 200 && p.g < 80 && p.b < 80; };
    // Canvas y 1500 is image row 420; left-aligned text starts near x 40.
    EXPECT_GT(Fraction(shot, {40, 360, 500, 480}, red), 0.1);
    EXPECT_EQ(Fraction(shot, {700, 360, 1080, 480}, red), 0.0);
    // Row 1 at canvas y 700 (inside), row 2 at y 400 (outside the area, which ends at 450).
    EXPECT_GT(Fraction(shot, {420, 1200, 660, 1240}, red), 0.9);
    EXPECT_EQ(Fraction(shot, {420, 1490, 660, 1560}, red), 0.0);
}

TEST(SdlRenderer, SavesPngsAndReportsUnwritablePaths) {
    TestWorld w;
    w.AddMainCamera();
    SdlOffscreen shot(90, 160);
    shot.Render(*w);
    auto dir = std::filesystem::temp_directory_path() / "th_sdl_png_test";
    std::filesystem::create_directories(dir);
    auto file = (dir / "shot.png").string();
    ASSERT_TRUE(shot.SavePng(file));
    EXPECT_GT(std::filesystem::file_size(file), 100u);
    EXPECT_FALSE(shot.SavePng((dir / "missing" / "shot.png").string()));
    EXPECT_TRUE(w.log().Contains("Cannot write"));
    std::filesystem::remove_all(dir);
}

TEST(SdlRenderer, AFrameThatLooksLikeTheLastIsNotDrawnAndTheBackdropIsDrawnOnce) {
    TestWorld w;
    Camera* camera = w.AddMainCamera(5.0f);
    GameObject* hill = Sprite("Char_King", {0.0f, -2.0f, 0.0f}, {2.0f, 2.0f});
    hill->GetComponent<SpriteRenderer>()->sortingOrder = -10;
    GameObject* king = Sprite("Char_King", {2.0f, 0.0f, 0.0f}, {1.0f, 1.2f});
    king->GetComponent<SpriteRenderer>()->sortingOrder = 5;
    w->Step();
    SdlOffscreen shot(270, 480);
    shot.Render(*w);
    EXPECT_TRUE(shot.renderer().lastFrame().drawn);
    EXPECT_TRUE(shot.renderer().lastFrame().backdropDrawn);

    // Sizes that stay put move on to textures of their exact size; after that nothing changes.
    shot.Render(*w);
    shot.Render(*w);
    EXPECT_FALSE(shot.renderer().lastFrame().drawn);

    // Play moves, the backdrop stays put: only the play is drawn again, over the kept backdrop.
    king->transform.localPosition.x = -2.0f;
    shot.Render(*w);
    EXPECT_TRUE(shot.renderer().lastFrame().drawn);
    EXPECT_FALSE(shot.renderer().lastFrame().backdropDrawn);
    EXPECT_LT(Fraction(shot, RegionAround(shot, {0.0f, -1.2f, 0.0f}, 0.5f, 0.4f), IsSky), 0.2);
    EXPECT_LT(Fraction(shot, RegionAround(shot, {-2.0f, 0.5f, 0.0f}, 0.25f, 0.25f), IsSky), 0.2);
    EXPECT_GT(Fraction(shot, RegionAround(shot, {2.0f, 0.5f, 0.0f}, 0.25f, 0.25f), IsSky), 0.95);

    camera->transform().localPosition.x = 1.0f;
    shot.Render(*w);
    EXPECT_TRUE(shot.renderer().lastFrame().backdropDrawn);

    // A target drawn over by someone else is drawn again in full.
    shot.renderer().Invalidate();
    shot.Render(*w);
    EXPECT_TRUE(shot.renderer().lastFrame().drawn);
}

TEST(SdlRenderer, ParallaxLayersLagThePanRepeatSidewaysAndFillTheBars) {
    TestWorld w;
    Camera* camera = w.AddMainCamera(5.0f);
    GameObject* far = Sprite("Char_King", {0.0f, 0.0f, 0.0f}, {1.0f, 1.2f});
    far->GetComponent<SpriteRenderer>()->sortingOrder = -20;
    auto* layer = far->AddComponent<ParallaxLayer>();
    layer->follow = 0.5f;
    layer->tileWidth = 4.0f;
    w->Step();
    // 9:16 view of 540 x 960 in the middle of a 900 x 960 target: 96 pixels to a unit.
    SdlOffscreen shot(900, 960);
    auto covered = [&](Vector3 at) {
        return Fraction(shot, RegionAround(shot, at + Vector3(0.0f, 0.5f, 0.0f), 0.2f, 0.2f), IsSky) < 0.2;
    };
    shot.Render(*w);
    EXPECT_TRUE(covered({0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(covered({4.0f, 0.0f, 0.0f}));  // the next copy, in the bar right of the view
    EXPECT_FALSE(covered({2.0f, 0.0f, 0.0f}));

    // The camera pans 2 units; the layer goes along by half of that, so on screen it moves 1.
    camera->transform().localPosition.x = 2.0f;
    shot.Render(*w);
    EXPECT_TRUE(covered({1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(covered({5.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(covered({0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(covered({3.0f, 0.0f, 0.0f}));

    // Up and down it stays with the world, so what stands in front of it keeps hiding its foot.
    camera->transform().localPosition.y = 1.0f;
    shot.Render(*w);
    EXPECT_TRUE(covered({1.0f, 0.0f, 0.0f}));
}

// A frame drawn again only where it changed shows exactly what the same frame drawn in full
// shows, and far fewer pixels are drawn for it.
TEST(SdlRenderer, AFrameDrawnAgainOnlyWhereItChangedLooksLikeOneDrawnInFull) {
    TestWorld w;
    w.AddMainCamera(5.0f);
    GameObject* hill = Sprite("Char_King", {0.0f, -2.0f, 0.0f}, {2.0f, 2.0f});
    hill->GetComponent<SpriteRenderer>()->sortingOrder = -10;
    GameObject* king = Sprite("Char_King", {2.0f, 0.0f, 0.0f}, {1.0f, 1.2f});
    king->GetComponent<SpriteRenderer>()->sortingOrder = 5;
    GameObject* guard = Sprite("Char_King", {-2.0f, 2.0f, 0.0f}, {1.0f, 1.2f});
    guard->GetComponent<SpriteRenderer>()->sortingOrder = 6;
    WorldText* label = Text("7", {-2.0f, -3.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    w->Step();
    SdlOffscreen parts(270, 480), full(270, 480);
    full.renderer().SetPartialRedraw(false);
    for (int i = 0; i < 3; ++i) parts.Render(*w), full.Render(*w);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a figure moves a little", [&] { king->transform.localPosition.x += 0.05f; }},
        {"a figure grows (breathing)", [&] { king->GetComponent<SpriteRenderer>()->size.y = 1.25f; }},
        {"a figure turns", [&] { guard->transform.localEulerAngles.z = 20.0f; }},
        {"two figures change at once, far apart",
         [&] {
             king->transform.localPosition.y += 0.05f;
             guard->transform.localEulerAngles.z = -10.0f;
         }},
        {"a figure fades", [&] { guard->GetComponent<SpriteRenderer>()->color.a = 0.5f; }},
        {"a number changes", [&] { label->text = "12"; }},
        {"the backdrop changes", [&] { hill->transform.localPosition.x = 0.3f; }},
        {"a figure leaves", [&] { king->SetActive(false); }},
    };
    const long long whole = 270LL * 480;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        w->Step();
        parts.Render(*w);
        full.Render(*w);
        ASSERT_TRUE(parts.renderer().lastFrame().drawn);
        EXPECT_LT(parts.renderer().lastFrame().pixels() * 4, whole);
        int differ = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 270; ++x) {
                SdlOffscreen::Rgba a = parts.PixelAt(x, y), b = full.PixelAt(x, y);
                differ += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        EXPECT_EQ(differ, 0);
    }
}

// What a figure's art covers, as the renderer reports it, is where its pixels are: the picture's
// box past it shows only sky, its edges hold art, and a mirrored figure's air is mirrored too.
TEST(SdlRenderer, AFiguresVisibleBoxIsWhereItsArtIsMirroredOrNot) {
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "mirrored" : "as drawn");
        TestWorld w;
        w.AddMainCamera(5.0f);
        // Its art fills the right of its picture and leaves air on the left.
        GameObject* figure = Sprite("Char_Lizard", {0.0f, -2.0f, 0.0f}, {2.0f, 2.4f});
        figure->GetComponent<SpriteRenderer>()->flipX = flip;
        w->Step();
        SdlOffscreen shot(540, 960);
        SdlRenderer::Shown seen;
        shot.renderer().OnShown([&](const GameObject& o, const SdlRenderer::Shown& s) {
            if (&o == figure)
                seen = s;
        });
        shot.Render(*w);
        const SdlRenderer::Box& box = seen.box;
        const SdlRenderer::Box& art = seen.visible;
        ASSERT_GT(box.w, 0.0f);
        ASSERT_LT(art.w, 0.9f * box.w) << "the art leaves air at one side";
        EXPECT_GE(art.x, box.x - 0.5f);
        EXPECT_LE(art.x + art.w, box.x + box.w + 0.5f);
        const int top = static_cast<int>(art.y) + 1, bottom = static_cast<int>(art.y + art.h) - 1;
        auto column = [&](float x0, float x1) {
            return PixelRegion{static_cast<int>(x0), top, static_cast<int>(x1), bottom};
        };
        const float airLeft = art.x - box.x, airRight = box.x + box.w - art.x - art.w;
        EXPECT_GT(flip ? airRight : airLeft, 0.1f * box.w) << "the air is on the side the art leaves";
        if (airLeft > 3) {
            EXPECT_EQ(Fraction(shot, column(box.x + 1, art.x - 1), IsSky), 1.0) << "left of the art";
        }
        if (airRight > 3) {
            EXPECT_EQ(Fraction(shot, column(art.x + art.w + 1, box.x + box.w - 1), IsSky), 1.0)
                << "right of it";
        }
        EXPECT_LT(Fraction(shot, column(art.x, art.x + 3), IsSky), 1.0) << "its left edge holds art";
        EXPECT_LT(Fraction(shot, column(art.x + art.w - 3, art.x + art.w), IsSky), 1.0) << "and its right";
    }
}

// A text drawn with an outline is laid out twice, fill and outline; the outline's glyphs are
// wider, and broken at the fill's width it would take a line more (a word's last letter alone
// under it).
TEST(SdlTextCache, AnOutlinedTextBreaksItsOutlineWhereItsFillBreaks) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        const char* assets = std::getenv("TH_ASSETS_DIR");
        SdlTextCache texts(renderer, assets ? assets : "");
        for (const char* text : {"AD", "WERBUNG", "Reward in 5"})
            for (int size : {40, 130, 260}) {
                SCOPED_TRACE(std::string(text) + " at " + std::to_string(size));
                // A line exactly as wide as the text: the fill takes one line.
                const SdlTextCache::Text* t = texts.Get(text, size, texts.LineWidth(text, size), true);
                ASSERT_NE(t, nullptr);
                ASSERT_NE(t->outline, nullptr);
                EXPECT_EQ(t->h, texts.LineHeight(size));
                EXPECT_LT(t->oh, t->h + texts.LineHeight(size))
                    << "the outline took more lines than the fill";
            }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// A weapon lying in a room is the art the hero holds, at its own proportions: stretched to the
// width of the figures beside it, a hammer's head reached over its neighbour.
TEST(SdlRenderer, AWeaponInARoomKeepsItsArtsProportions) {
    for (const Prefab& weapon : BattlefieldTemplates::Get().weapons) {
        SCOPED_TRACE(weapon->name);
        TestWorld w;
        w.AddMainCamera(5.0f);
        GameObject* lying = Instantiate(weapon);
        lying->transform.localScale = Vector3(1.0f);
        w->Step();
        SdlOffscreen shot(540, 960);
        SdlRenderer::Box box;
        shot.renderer().OnShown([&](const GameObject& o, const SdlRenderer::Shown& s) {
            if (&o == lying)
                box = s.box;
        });
        shot.Render(*w);
        const std::string sprite = lying->GetComponent<SpriteRenderer>()->sprite;
        const auto svg =
            FileUtil::ReadText(FileUtil::Join(TH_DEFAULT_ASSETS_DIR, "sprites/" + sprite + ".svg"));
        ASSERT_TRUE(svg.has_value()) << sprite;
        const SpriteInfo art = SpriteInfo::Parse(*svg);
        ASSERT_GT(box.h, 0.0f);
        EXPECT_NEAR(box.w, box.h * art.pixels.x / art.pixels.y, 1.5f);
    }
}
