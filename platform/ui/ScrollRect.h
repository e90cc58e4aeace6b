#pragma once
// Drag-scrolling for a vertical scroll list. Sits on the list's viewport (the object whose
// rectangle the list is clipped to); `content` is the object carrying the ScrollLayout. A press
// inside the viewport that moves further than a tap scrolls the list and is no longer a tap on
// the button it began on.

#include "platform/Object.h"
#include "platform/ui/UI.h"

class ScrollRect : public Behaviour<ScrollRect> {
public:
    Ref<ScrollLayout> content;
    float dragThreshold = 24.0f;  // canvas units a press may move and still be a tap

    // Canvas units the content is scrolled down from its rest (0 shows the first entries).
    float offset() const { return offset_; }
    void ScrollTo(float offset);
    // How far the content can scroll: its length past the viewport's height.
    float maxOffset() const;

    void Update() override;
    const char* TypeName() const override { return "ScrollRect"; }

private:
    Vector2 PointerOnCanvas() const;
    // The content's local y at offset 0, taken the first time it is needed (a tab control may
    // scroll the list before this component has started).
    float Rest();
    bool restKnown_ = false;
    float rest_ = 0.0f;
    float offset_ = 0.0f;
    bool tracking_ = false, dragging_ = false;
    float pressY_ = 0.0f, pressOffset_ = 0.0f;
};
