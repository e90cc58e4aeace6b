// Every screen of the game drawn once off-screen: no model on it names a sprite we have no art
// for, and no sound it plays or holds ready names a clip we have no file for.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlRenderer.h"
#include "tests/common/TestWorld.h"
#include "tests/platform/sdl/PixelProbe.h"

namespace {

struct Shot {
    const char* scene;
    int level;  // 0-based "Level" setting before the load
};

// Level 6 is the first boss level.
const Shot kScreens[] = {{"Splash", 0}, {"Menu", 0}, {"Playing Scene", 0}, {"Playing Scene", 5},
                         {"Win", 0},    {"Lose", 0}, {"Update Scene", 0}};

std::string Join(const std::set<std::string>& names) {
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

TEST(SceneArt, EveryScreenFindsArtForItsSpritesAndFilesForItsSounds) {
    int drawn = 0;
    const std::string sounds = FileUtil::Join(TH_DEFAULT_ASSETS_DIR, "sounds");
    for (const Shot& screen : kScreens) {
        if (!World::SceneExists(screen.scene))
            continue;
        SCOPED_TRACE(std::string(screen.scene) + " at level " + std::to_string(screen.level + 1));
        WorldOptions o;
        o.screenWidth = 270;
        o.screenHeight = 480;
        TestWorld w(o);
        PlayerPrefs::SetInt("Level", screen.level);
        SdlOffscreen shot(o.screenWidth, o.screenHeight);
        w->LoadSceneNow(screen.scene);
        w->RunFor(1.0);
        shot.Render(*w);
        EXPECT_TRUE(shot.renderer().missingSprites().empty())
            << "no art for: " << Join(shot.renderer().missingSprites());
        EXPECT_GT(shot.renderer().lastFrame().sprites + shot.renderer().lastFrame().uiItems, 0)
            << "nothing drawn";

        std::set<std::string> clips;
        for (auto& e : AudioSource::Log()) clips.insert(e.clip);
        for (AudioSource* s : FindObjectsOfType<AudioSource>())
            if (!s->clip.name.empty())
                clips.insert(s->clip.name);
        std::set<std::string> silent;
        for (auto& c : clips)
            if (!FileUtil::Exists(FileUtil::Join(sounds, c + ".wav")))
                silent.insert(c);
        EXPECT_TRUE(silent.empty()) << "no sound file for: " << Join(silent);
        ++drawn;
    }
    if (drawn == 0)
        GTEST_SKIP() << "no game scene is registered";
}

TEST(SceneArt, TheLevelStandsOnGroundAndTheBarsBesideItShowTheSameWorld) {
    if (!World::SceneExists("Playing Scene"))
        GTEST_SKIP() << "no level scene is registered";
    TestWorld w;
    PlayerPrefs::SetInt("Level", 0);
    // A window much wider than 9:16: a 540-pixel view with 330-pixel bars either side.
    SdlOffscreen shot(1200, 960);
    w->LoadSceneNow("Playing Scene");
    if (GameObject* offer = GameObject::FindWithTag("AdsWeapon"))
        offer->SetActive(false);
    w->RunFor(2.0);
    shot.Render(*w);
    auto black = [](SdlOffscreen::Rgba p) { return p.r < 16 && p.g < 16 && p.b < 16; };
    auto earth = [](SdlOffscreen::Rgba p) { return p.r > p.b + 40 && p.r > 90; };
    for (PixelRegion bar : {PixelRegion{0, 0, 330, 960}, PixelRegion{870, 0, 1200, 960}}) {
        EXPECT_EQ(Fraction(shot, bar, black), 0.0);
        EXPECT_GT(Fraction(shot, bar, IsSky), 0.2);
        // The ground goes on under the bars too.
        EXPECT_GT(Fraction(shot, {bar.x0, 900, bar.x1, 960}, earth), 0.9);
    }
    // Right under the hero's floor (below the grass) lies earth, not sky.
    Vector3 foot = GameObject::FindWithTag("PlayerTower")->transform.position() - Vector3(0.0f, 1.7f, 0.0f);
    EXPECT_GT(Fraction(shot, RegionAround(shot, foot, 1.0f, 0.15f), earth), 0.9);
}
