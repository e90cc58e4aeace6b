#include "game/economy/BackgroundMusic.h"

#include "platform/PlayerPrefs.h"

Ref<BackgroundMusic> BackgroundMusic::backgroundMusic;

void BackgroundMusic::Awake() {
    if (backgroundMusic && backgroundMusic.get() != this) {
        Destroy(gameObject());
        return;
    }
    backgroundMusic = this;
    // A root object only: a holder placed inside a scene's tree goes with that scene.
    if (!transform().parent())
        DontDestroyOnLoad(gameObject());
}

void BackgroundMusic::Start() {
    // A second holder is on its way out at the end of this frame: it must not sound meanwhile.
    if (backgroundMusic.get() != this)
        return;
    BGM = GetComponent<AudioSource>();
    if (BGM && PlayerPrefs::GetInt("muted", 0) != 1 && !BGM->isPlaying())
        BGM->Play();
}
