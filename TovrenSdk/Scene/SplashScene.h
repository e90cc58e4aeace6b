#pragma once
// The first scene's component: starts the SDK, stays at least timeLoading seconds of game time,
// then asks the scene switcher for nextScene. An error from SDK start-up ends its start step,
// so it never hands over and the application stays on the splash.
//
// The hold is there to cover loading. Where the front end still loads its pictures and sounds
// after its first frame and says when it is done (World::frontEndLoading, the browser), the
// splash stays until then, at least timeLoadingShortest and at most timeLoading: a start with
// everything at hand (offline, or any warm start) reaches the menu at once.

#include <string>

#include "platform/Object.h"

namespace Tovren {

class SplashScene : public Behaviour<SplashScene> {
public:
    // Set when any splash component is created; never cleared.
    static bool isInitialized;

    float timeLoading = 3.0f;
    float timeLoadingShortest = 0.3f;
    std::string nextScene = "Game";

    void Awake() override;
    void Start() override;
    void Update() override;

    void GameInit();

    bool loadingComplete() const { return _loadingComplete; }
    bool initComplete() const { return _initComplete; }

private:
    IEnumerator WaitLoading();

    bool _loadingComplete = false;
    bool _initComplete = false;
};

}  // namespace Tovren
