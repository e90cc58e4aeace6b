#include "game/battlefield/Gate.h"

Ref<Gate> Gate::Instance;

// The first gate claims Instance; once it is destroyed the handle reads as none and the next
// gate created takes over.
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
