#pragma once
// Keeps the numbers shown in one room from running into each other: occupants stand about a
// step apart, and two long numbers side by side (or the hero's beside the one he fights) would
// overlap. Each frame, after the numbers have been written, the labels of the room's occupants
// and of the hero when he stands in it are measured, and any two that would touch are drawn
// smaller, never below `smallest` of their own size.

#include <vector>

#include "platform/Object.h"

class WorldText;

class RoomLabels : public Behaviour<RoomLabels> {
public:
    float smallest = 0.6f;
    float gap = 0.08f;  // world units kept clear between two numbers

    // A label's width in world units at font size `size`: the game's font draws digits, signs
    // and the multiplier's x about 0.7 of its size wide, and the outline adds a little.
    static float Width(const std::string& text, float size);

    void LateUpdate() override;
    const char* TypeName() const override { return "RoomLabels"; }

private:
    struct Label {
        Ref<WorldText> text;
        float size;  // its own font size
    };
    std::vector<Label> labels_;
    Label* Find(WorldText* text);
    std::vector<Label*> Shown();
    void Separate(Label& left, Label& right) const;
};
