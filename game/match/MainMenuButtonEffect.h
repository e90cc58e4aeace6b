#pragma once
// Slides the on-screen buttons out to the sides and back in (during the camera review and when
// the menu opens).

#include <vector>

#include "platform/Object.h"

class MainMenuButtonEffect : public Behaviour<MainMenuButtonEffect> {
public:
    static Ref<MainMenuButtonEffect> Instance;
    Ref<GameObject> backButton;
    std::vector<Ref<GameObject>> leftButton;
    Ref<GameObject> store;
    std::vector<Ref<GameObject>> rightButton;

    void Awake() override;
    void Start() override;
    void Disable();
    void Enable();
    void skinLoad() {}
    const char* TypeName() const override { return "MainMenuButtonEffect"; }
};
