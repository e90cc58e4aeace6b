#pragma once
// Keeps the numbers shown in one room from running into each other: occupants stand about a
// step apart, and two long numbers side by side (or the hero's beside the one he fights) would
// overlap or stand so close that they read as one sum ("8 +5"). Each frame, after the numbers
// have been written, the labels of the room's occupants and of the hero when he stands in it are
// measured, and if any two neighbours would come closer than Layout::kLabelGap of their height,
// all of them are drawn smaller by one share, never below `smallest` of their own size, so the
// room's numbers keep one size. A room too full for one line at that size puts every second
// number a line higher; a number that would reach into a wall moves in off it.

#include <vector>

#include "platform/Object.h"

class WorldText;

class RoomLabels : public Behaviour<RoomLabels> {
public:
    float smallest = 0.6f;

    // A label's width in world units at font size `size`: the game's font draws digits, signs
    // and the multiplier's x about 0.7 of its size wide, and the outline adds a little.
    static float Width(const std::string& text, float size);
    // The clear space kept between two numbers of font size `size`, in world units.
    static float Gap(float size);

    void LateUpdate() override;
    const char* TypeName() const override { return "RoomLabels"; }

private:
    struct Label {
        Ref<WorldText> text;
        float size;        // its own font size
        Vector3 at{0.0f};  // its own place, while it stands off a wall or a line higher
        bool lifted = false;
    };
    // How far a second line stands above the first, in heights of its numbers.
    static constexpr float kSecondLine = 1.15f;
    float Fits(const std::vector<Label*>& shown) const;
    void KeepOffTheWalls(const std::vector<Label*>& shown, float k);
    std::vector<Label> labels_;
    Label* Find(WorldText* text);
    std::vector<Label*> Shown();
    float Fit(const Label& left, const Label& right) const;
};
