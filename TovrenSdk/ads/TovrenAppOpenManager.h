#pragma once
// Asks the ads facade for an app-open ad each time the application returns to the foreground.
// The facade's time-since-install rule and the adapter's readiness decide whether one shows.
// It lives on its own object, kept across scene loads, until the application ends.

#include "platform/Object.h"

namespace Tovren {

class TovrenAppOpenManager : public Behaviour<TovrenAppOpenManager> {
public:
    // The most recently created watcher; none once it is destroyed.
    static TovrenAppOpenManager* INSTANCE;

    void Awake() override;
    void OnApplicationPause(bool pauseStatus) override;
    void OnDestroy() override;
};

}  // namespace Tovren
