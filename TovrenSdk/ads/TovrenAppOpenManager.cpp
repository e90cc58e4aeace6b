#include "TovrenSdk/ads/TovrenAppOpenManager.h"

#include "TovrenSdk/ads/TovrenAdsSdk.h"

namespace Tovren {

TovrenAppOpenManager* TovrenAppOpenManager::INSTANCE = nullptr;

void TovrenAppOpenManager::Awake() {
    INSTANCE = this;
    DontDestroyOnLoad(gameObject());
}

void TovrenAppOpenManager::OnApplicationPause(bool pauseStatus) {
    // Every return to the foreground asks; ShowAppOpen's own rules decide whether one shows.
    if (!pauseStatus)
        TovrenAdsSdk::ShowAppOpen();
}

void TovrenAppOpenManager::OnDestroy() {
    if (INSTANCE == this)
        INSTANCE = nullptr;
}

}  // namespace Tovren
