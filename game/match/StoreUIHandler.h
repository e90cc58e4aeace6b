#pragma once
// Lifts the shop's hero preview and its decoration line by 1.5 as the shop opens, so the hero
// stands in the shop's window above the list; they go back down when the shop closes, and rise
// again on its next opening.

#include "platform/Object.h"

class StoreUIHandler : public Behaviour<StoreUIHandler> {
public:
    Ref<GameObject> player;
    Ref<GameObject> line;
    bool moved = false;
    float lift = 1.5f;

    void Update() override;
    void OnDisable() override;
    const char* TypeName() const override { return "StoreUIHandler"; }

private:
    float playerRest_ = 0.0f, lineRest_ = 0.0f;
};
