#include "TovrenSdk/Scene/SceneManager.h"

#include "platform/Coroutine.h"
#include "platform/World.h"

namespace Tovren {

SceneManager* SceneManager::INSTANCE = nullptr;

void SceneManager::Awake() {
    INSTANCE = this;
}

void SceneManager::OnDestroy() {
    if (INSTANCE == this)
        INSTANCE = nullptr;
}

void SceneManager::ChangeScene(const std::string& scene) {
    isChangeScene = true;
    oldScene = currentScene;
    currentScene = scene;
    StartCoroutine(StartChangeScene(scene));
}

void SceneManager::BackScene() {
    // With no other scene behind this one, back leads to the splash.
    if (oldScene == currentScene)
        oldScene = "Splash";
    std::string target = oldScene;
    isChangeScene = true;
    oldScene = currentScene;
    currentScene = target;
    StartCoroutine(StartChangeScene(target));
}

void SceneManager::ReloadScene() {
    StartCoroutine(StartChangeScene(currentScene));
}

IEnumerator SceneManager::StartChangeScene(std::string sceneName) {
    auto load = ::SceneManager::LoadSceneAsync(sceneName);
    // Marked as changing until the scene is in, so that callers can hold a second change back.
    while (!(load->isDone() && load->progress() >= 1.0f)) co_await WaitForFixedUpdate{};
    isChangeScene = false;
}

}  // namespace Tovren
