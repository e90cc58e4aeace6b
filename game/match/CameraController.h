#pragma once
// A simple pan for scenes that carry it: the first camera travels to the last one and back.

#include <vector>

#include "platform/Object.h"

class Tower;
class VirtualCamera;

class CameraController : public Behaviour<CameraController> {
public:
    std::vector<Ref<VirtualCamera>> cam;
    std::vector<Ref<Tower>> towers;

    void Start() override;
    const char* TypeName() const override { return "CameraController"; }
};
