#include "game/economy/BackgroundMusic.h"

Ref<BackgroundMusic> BackgroundMusic::backgroundMusic;

void BackgroundMusic::Awake() {
    if (backgroundMusic && backgroundMusic.get() != this) {
        Destroy(gameObject());
        return;
    }
    backgroundMusic = this;
}

void BackgroundMusic::Start() {
    BGM = GetComponent<AudioSource>();
}
