#pragma once
// Previews the animations of a skeleton: setting `id` plays entry `id` of `list_aniName`. Entry 0
// plays only after another entry has been shown, since `id_old` starts at 0.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Render.h"

class ChangeAnimation : public Behaviour<ChangeAnimation> {
public:
    int32_t id = 0;
    int32_t id_old = 0;
    std::vector<std::string> list_aniName;
    Ref<SkeletonAnimation> skeletonAnimation;

    void Awake() override;
    void Update() override;
    const char* TypeName() const override { return "ChangeAnimation"; }
};
