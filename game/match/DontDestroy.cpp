#include "game/match/DontDestroy.h"

#include "TovrenSdk/ads/TovrenAdsSdk.h"

void DontDestroy::Awake() {
    // A reloaded scene brings a second UI root: it gives way to the one kept across scenes.
    if (GameObject::FindGameObjectsWithTag("UI").size() > 1)
        Destroy(gameObject());
    DontDestroyOnLoad(gameObject());
    Tovren::TovrenAdsSdk::ShowBanner(Tovren::AdsBannerPosition::Bottom);
}
