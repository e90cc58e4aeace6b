#include "TovrenSdk/SdkState.h"

#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "TovrenSdk/FirebaseManager.h"
#include "TovrenSdk/RemoteConfig.h"
#include "TovrenSdk/Scene/SplashScene.h"
#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/TovrenSdk.h"
#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "platform/MainThread.h"
#include "platform/World.h"

namespace Tovren {

void SdkState::Reset() {
    TovrenSdk::ResetState();
    SplashScene::isInitialized = false;
    TovrenConfig::CONFIG = TovrenConfig{};
    RemoteConfig::CONFIG = RemoteConfig{};
    FirebaseManager::firebaseInitialized = false;
    FirebaseManager::defaultConfig.clear();
    TovrenAdsSdk::ResetState();
    Core::Pref::RemotePref::Unload();
    // A callback queued by the last session would otherwise run in the next one's world.
    MainThread::Clear();
}

void SdkState::StartWithoutServices(float installTime) {
    TovrenSdk::timeInstall = installTime;
    TovrenSdk::isInitialized = true;
    OpenLogThrottles();
}

void SdkState::OpenLogThrottles() {
    // Twice the period, so that float rounding cannot bring the next event back inside it.
    const float longAgo = Time::unscaledTime() - 2 * TovrenSdk::LogThrottleSeconds;
    TovrenSdk::lastTimeLogAds = longAgo;
    TovrenSdk::lastTimeLogPlay = longAgo;
}

}  // namespace Tovren
