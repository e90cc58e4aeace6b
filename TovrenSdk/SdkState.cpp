#include "TovrenSdk/SdkState.h"

#include "TovrenSdk/Core/Pref/RemotePref.h"
#include "TovrenSdk/FirebaseManager.h"
#include "TovrenSdk/RemoteConfig.h"
#include "TovrenSdk/Scene/SplashScene.h"
#include "TovrenSdk/TovrenConfig.h"
#include "TovrenSdk/TovrenSdk.h"
#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "platform/MainThread.h"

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

}  // namespace Tovren
