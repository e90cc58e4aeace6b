#pragma once
// Switches its object's contact shape off while the hero is being dragged, so that nothing is
// fought or opened on the way.

#include "platform/Object.h"

class Collider2D;

class DragCheck : public Behaviour<DragCheck> {
public:
    Ref<Collider2D> coll;
    void Start() override;
    void Update() override;
    const char* TypeName() const override { return "DragCheck"; }
};
