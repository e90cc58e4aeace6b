#pragma once
// Shows one picture of `img` at random on start; the last one of the list is never chosen.

#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ui/UI.h"

class RandomImg : public Behaviour<RandomImg> {
public:
    Ref<Image> icon;
    std::vector<std::string> img;

    void Start() override;
    const char* TypeName() const override { return "RandomImg"; }
};
