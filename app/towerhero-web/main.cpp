// towerhero in a browser: the same game, SDK and server connection as the desktop window, on a
// page's canvas. The page (platform/web/page) mounts the saved data folder from the browser's
// storage and tells the game where its server is (the one the page came from) before this runs.
// Framed by the console's level editor, the page asks for a preview instead (Preview.h): the
// editor's level alone, and nothing of the player's game.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "TovrenSdk/TovrenConfig.h"
#include "app/towerhero-web/PageHooks.h"
#include "app/towerhero-web/Preview.h"
#include "content/Language.h"
#include "content/LevelSet.h"
#include "platform/Debug.h"
#include "platform/World.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/web/WebBridge.h"
#include "platform/web/WebFrontEnd.h"

namespace {

constexpr int kLevelSetTimeoutMs = 5000;
constexpr const char* kPlayingScene = "Playing Scene";

// The preview: the page sends the level once the game is ready.
void RunPreview(WorldOptions options) {
    options.dataDir = Preview::kDataDir;
    Preview::Prepare();
    static World world(options);
    Debug::Log("Preview: data in " + options.dataDir);
    Tovren::TovrenConfig::RuntimeInit();
    const char* asked = std::getenv("TH_LANG");
    Language::Start(asked ? asked : "");
    PageHooks::Register([] { return nlohmann::json{{"source", "preview"}, {"version", 0}}; });
    Preview::Register(world);
    WebFrontEnd::Run(world, options.assetsDir);
}

}  // namespace

int main() {
    try {
        WorldOptions options;
        options.assetsDir = TH_DEFAULT_ASSETS_DIR;
        if (Preview::Asked()) {
            RunPreview(options);
            return 0;
        }
        options.dataDir = WebBridge::kDataDir;
        // The world lives as long as the page: the browser calls its frames after main returns.
        static World world(options);
        Debug::Log("Data in " + options.dataDir);
        // Before the first scene: the SDK's build resource (app id, ad units...).
        Tovren::TovrenConfig::RuntimeInit();
        // The page passes ?lang= as TH_LANG and the browser's languages as LANGUAGE.
        const char* asked = std::getenv("TH_LANG");
        Language::Start(asked ? asked : "");
        // Beside remote configuration, the level set of the server the page came from: the kept
        // set (in the browser's storage with the data folder) plays until it answers.
        static LevelSet::Waiting levels(options.dataDir);
        static bool levelStarted = false;
        WebBridge::HttpGet(LevelSet::Address("", Tovren::TovrenConfig::CONFIG.tovrenAppId),
                           kLevelSetTimeoutMs, LevelSet::RequestHeaders(levels.tag()),
                           [tagSent = levels.tag().has_value()](HttpResponse answer) {
                               levels.Arrived(LevelSet::FromHttp(std::move(answer), tagSent),
                                              !levelStarted && world.activeSceneName() != kPlayingScene);
                           });
        world.RequestScene(World::SceneExists("Splash") ? "Splash" : "Menu");
        PageHooks::Register([] {
            return nlohmann::json{{"source", levels.playing().source}, {"version", levels.playing().version}};
        });
        WebFrontEnd::Run(world, options.assetsDir, [](World& w, SdlOverlay& overlay) {
            levelStarted = levelStarted || w.activeSceneName() == kPlayingScene;
            // The ad overlay stands in for the SDK's banner where its settings put it.
            overlay.FollowSimulatedBanner(
                {Tovren::TovrenConfig::CONFIG.maxBannerBottom, Tovren::TovrenConfig::CONFIG.maxBannerTop});
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "towerhero: %s\n", e.what());
        return 1;
    }
    return 0;
}
