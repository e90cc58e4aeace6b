// The "Splash" scene: the SDK objects that live for the whole run (the fan-out logger with its
// analytics, attribution and game-server sinks), the scene switcher, and the splash component
// that starts the SDK and moves on to the menu.

#include <cstdlib>

#include "TovrenSdk/AdjustLogger.h"
#include "TovrenSdk/FirebaseLogger.h"
#include "TovrenSdk/Scene/SceneManager.h"
#include "TovrenSdk/Scene/SplashScene.h"
#include "TovrenSdk/ServerLogger.h"
#include "TovrenSdk/TovrenLogger.h"
#include "content/UiBuilder.h"
#include "platform/Registration.h"
#include "platform/ui/UI.h"

TH_REGISTER_SCENE("Splash") {
    // Sinks first, in the order events reach them; the fan-out logger collects them on waking
    // and keeps this object across scene loads.
    GameObject* sdk = GameObject::Create("TovrenSDK");
    sdk->AddComponent<Tovren::FirebaseLogger>();
    auto* attribution = sdk->AddComponent<Tovren::AdjustLogger>();
    attribution->eventToTokens = {{"log_ads", "lgads1"}, {Tovren::AdjustLogger::IN_APP_PURCHASE, "iap5k2"}};
    // The game-server client is a sink too; it connects on start to the address the start-up
    // gave (`towerhero --server URL`, the page's own server in a browser) or to its default.
    auto* server = sdk->AddComponent<Tovren::ServerLogger>();
    if (const char* url = std::getenv("TH_SERVER_URL"); url && *url)
        server->serverAddress = url;
    server->userProperties = {"name", "level", "score"};
    sdk->AddComponent<Tovren::TovrenLogger>();

    // The switcher rides on the same surviving object, so it is there when any screen asks it to
    // go back or reload.
    sdk->AddComponent<Tovren::SceneManager>();

    GameObject* canvas = Ui::MakeCanvas("Canvas");
    Ui::Decoration(canvas, "Background", {540, 960}, {1080, 1920}, "panel_dark");
    Ui::Decoration(canvas, "Logo", {540, 1380}, {760, 420}, "logo");
    Ui::Caption(canvas, "Title", {540, 1100}, "game.title", 110);
    Ui::Caption(canvas, "Loading", {540, 380}, "splash.loading", 56);

    GameObject* splash = GameObject::Create("Splash");
    auto* component = splash->AddComponent<Tovren::SplashScene>();
    component->timeLoading = 3.0f;
    component->nextScene = "Menu";
}
