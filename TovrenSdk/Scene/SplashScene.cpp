/*
 * Holds the splash until both SDK start-up and the loading wait are done. Start runs the start-up
 * and launches WaitLoading; each sets its own flag, which Update polls before asking for the next
 * scene.
 */
#include "TovrenSdk/Scene/SplashScene.h"

#include <algorithm>

#include "TovrenSdk/Scene/SceneManager.h"
#include "TovrenSdk/TovrenSdk.h"
#include "platform/Coroutine.h"
#include "platform/Debug.h"
#include "platform/World.h"

namespace Tovren {

bool SplashScene::isInitialized = false;

void SplashScene::Awake() {
    isInitialized = true;
}

void SplashScene::Start() {
    // A start-up error ends this step here: no loading routine, no hand-over.
    TovrenSdk::RuntimeInit();
    StartCoroutine(WaitLoading());
    _initComplete = true;
}

IEnumerator SplashScene::WaitLoading() {
    const auto loading = [] {
        World* world = World::current();
        return world ? world->frontEndLoading() : std::nullopt;
    };
    // An empty answer means the full wait. With the defaults, loading that ends at 0.1 s releases
    // the splash at about 0.3 s.
    if (!loading()) {
        co_await WaitForSeconds{timeLoading};
    } else {
        const float start = Time::time();
        co_await WaitForSeconds{std::min(timeLoadingShortest, timeLoading)};
        while (loading().value_or(false) && Time::time() - start < timeLoading) co_await NextFrame{};
    }
    _loadingComplete = true;
}

void SplashScene::Update() {
    if (!_loadingComplete || !_initComplete)
        return;
    // Cleared first, so that later frames do not ask for the scene again.
    _loadingComplete = false;
    _initComplete = false;
    if (!SceneManager::INSTANCE) {
        Debug::LogError("SplashScene: no scene switcher to go to \"" + nextScene + "\"");
        return;
    }
    SceneManager::INSTANCE->ChangeScene(nextScene);
}

void SplashScene::GameInit() {
    _initComplete = true;
}

}  // namespace Tovren
