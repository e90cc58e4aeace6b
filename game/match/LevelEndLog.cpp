/*
 * Tries the log at once and creates a retrying object only when a started SDK refuses it.
 */
#include "game/match/LevelEndLog.h"

void LevelEndLog::Offer(Tovren::GameLoggerLevelPlayState state) {
    if (Tovren::TovrenSdk::LogPlay(state, {}) || !Tovren::TovrenSdk::isInitialized)
        return;
    GameObject* holder = GameObject::Create("LevelEndLog");
    // The next scene load would otherwise destroy the holder.
    DontDestroyOnLoad(holder);
    holder->AddComponent<LevelEndLog>()->state = state;
}

void LevelEndLog::Update() {
    if (!Tovren::TovrenSdk::isInitialized || Tovren::TovrenSdk::LogPlay(state, {}))
        Destroy(gameObject());
}
