#pragma once
// Self-registration of scenes and resource folders by the content layer. A content source says
//
//     TH_REGISTER_SCENE("Splash") { ...build the scene's objects... }
//
// and the scene exists once the program starts. Programs link the content library whole
// (content_all) so that no registration is dropped by the linker.

#include "platform/World.h"

#define TH_CONCAT_INNER(a, b) a##b
#define TH_CONCAT(a, b) TH_CONCAT_INNER(a, b)

#define TH_REGISTER_SCENE(sceneName)                                                \
    static void TH_CONCAT(BuildScene_, __LINE__)();                                 \
    static const bool TH_CONCAT(sceneRegistered_, __LINE__) =                       \
        (World::RegisterScene(sceneName, &TH_CONCAT(BuildScene_, __LINE__)), true); \
    static void TH_CONCAT(BuildScene_, __LINE__)()

// Runs a function once at program start (resource folders, sprite lists).
#define TH_AT_STARTUP                                                                                      \
    static void TH_CONCAT(AtStartup_, __LINE__)();                                                         \
    static const bool TH_CONCAT(startupRegistered_, __LINE__) = (TH_CONCAT(AtStartup_, __LINE__)(), true); \
    static void TH_CONCAT(AtStartup_, __LINE__)()
