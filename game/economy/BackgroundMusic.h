#pragma once
// Holds the music source. Only one lives at a time: a second one, woken while the first is
// still there (a scene that carries its own), removes its object.
//
// The first one stays across scene loads and starts the music itself, unless "muted" reads 1:
// the music plays from the first screen on, in the menus and in the levels alike, whether or
// not a settings screen has been opened.

#include "platform/Object.h"
#include "platform/Render.h"

class BackgroundMusic : public Behaviour<BackgroundMusic> {
public:
    static Ref<BackgroundMusic> backgroundMusic;

    // Taken from this object on start.
    Ref<AudioSource> BGM;

    void Awake() override;
    void Start() override;
    // The settings screen applies the music setting on its start; the source must be in place by
    // then.
    int ExecutionOrder() const override { return -100; }
    const char* TypeName() const override { return "BackgroundMusic"; }
};
