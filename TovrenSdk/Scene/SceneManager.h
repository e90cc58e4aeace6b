#pragma once
// The SDK's scene switcher: loads scenes asynchronously and remembers the previous and the
// current scene names, so that screens can go back or reload.

#include <memory>
#include <string>

#include "platform/Object.h"

namespace Tovren {

class SceneManager : public Behaviour<SceneManager> {
public:
    // The last switcher created; null once it is destroyed.
    static SceneManager* INSTANCE;

    std::string oldScene = "Splash";
    std::string currentScene = "Splash";
    bool isChangeScene = false;

    void Awake() override;
    void OnDestroy() override;

    void ChangeScene(const std::string& scene);
    void BackScene();
    void ReloadScene();
    IEnumerator StartChangeScene(std::string sceneName);
};

}  // namespace Tovren
