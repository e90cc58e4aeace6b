#include "game/match/DontDestroy.h"

#include "TovrenSdk/ads/TovrenAdsSdk.h"

void DontDestroy::Awake() {
    if (GameObject::FindGameObjectsWithTag("UI").size() > 1)
        Destroy(gameObject());
    DontDestroyOnLoad(gameObject());
    Tovren::TovrenAdsSdk::ShowBanner(Tovren::AdsBannerPosition::Bottom);
}
