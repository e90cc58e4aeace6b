#pragma once
// The persistent interface root (tagged "UI"): it stays across scene loads and asks for the
// bottom banner. A scene that brings a second one asks for the banner again and lets its own go.

#include "platform/Object.h"

class DontDestroy : public Behaviour<DontDestroy> {
public:
    void Awake() override;
    const char* TypeName() const override { return "DontDestroy"; }
};
