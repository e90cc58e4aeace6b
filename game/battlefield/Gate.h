#pragma once
// The gate of a locked floor. The first live gate publishes itself; tower combat opens it when
// the hero takes a key.

#include "platform/Object.h"
#include "platform/Render.h"

class Gate : public Behaviour<Gate> {
public:
    static Ref<Gate> Instance;
    Ref<Animator> anim;
    bool isOpened = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    const char* TypeName() const override { return "Gate"; }
};
