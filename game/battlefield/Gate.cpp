#include "game/battlefield/Gate.h"

Ref<Gate> Gate::Instance;

void Gate::Awake() {
    if (!Instance)
        Instance = this;
}

void Gate::Start() {
    anim = GetComponent<Animator>();
}

void Gate::Update() {
    if (anim)
        anim->SetBool("isOpened", isOpened);
}
