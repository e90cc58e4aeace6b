#pragma once
// Screen-space user interface models. UI objects are placed in canvas units (the canvas is
// 1080 x 1920 by default, origin bottom-left, fitted into the screen's safe area): an object's
// world position is its centre on the canvas as laid out; on a screen of another shape its
// rectangle's anchors say where it goes (platform/ScreenFit.h). Headless they are plain state;
// the front end draws them.

#include <functional>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ScreenFit.h"

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    void Invoke(Args... args) const {
        // A listener may add or remove listeners; call the ones present when the event fired.
        auto listeners = listeners_;
        for (auto& l : listeners) l(args...);
    }

private:
    std::vector<Listener> listeners_;
};

class Canvas : public Behaviour<Canvas> {
public:
    Vector2 referenceResolution{1080.0f, 1920.0f};
    int sortingOrder = 0;
    // The reference size of the canvas `ui` lies on (the default one's without a canvas).
    static Vector2 ReferenceOf(const Component& ui);
    // How far a UI object is moved from where it was laid out on `screen`, in canvas units: by
    // its own rectangle's anchors, else with the nearest anchored rectangle it lies in.
    static Vector2 Shift(const GameObject& ui, const ScreenFit& screen);
    const char* TypeName() const override { return "Canvas"; }
};

// The rectangle of a UI object, centred on its position.
class UIRect : public Behaviour<UIRect> {
public:
    enum Edges { Left = 1, Bottom = 2, Right = 4, Top = 8, AllEdges = 15 };

    Vector2 size{100.0f, 100.0f};
    // Where the rectangle holds on when the screen is not the canvas's shape: its left and
    // bottom edges keep their distance from the point `anchorMin` of the safe area, its right and
    // top edges from `anchorMax` (fractions of it: 0 left or bottom, 1 right or top). The middle,
    // by default, keeps the layout as drawn; both at a top corner keep it there, 0 and 1 stretch.
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    // Edges (Edges bits) anchored on the border that reach on to the screen's border.
    int bleed = 0;
    void Anchor(Vector2 min, Vector2 max, int bleedEdges = 0);
    bool anchored() const;

    // Where it lies on `screen`, in canvas units, and in screen pixels (origin bottom-left).
    ScreenFit::Box Placed(const ScreenFit& screen) const;
    ScreenFit::Box OnScreen(const ScreenFit& screen) const;
    bool Contains(Vector2 canvasPoint, const ScreenFit& screen) const;
    // Contains, and not cut away by an enclosing scroll list: a list entry scrolled out of sight
    // must not catch a tap meant for what is drawn there.
    bool HitTest(Vector2 canvasPoint, const ScreenFit& screen) const;
    const char* TypeName() const override { return "UIRect"; }
};

class Image : public Behaviour<Image> {
public:
    std::string sprite;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float fillAmount = 1.0f;
    bool raycastTarget = true;
    const char* TypeName() const override { return "Image"; }
};

enum class TextAlign { Left, Center, Right };

class UIText : public Behaviour<UIText> {
public:
    std::string text;
    float fontSize = 48.0f;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    TextAlign alignment = TextAlign::Center;
    // Drawn with a dark outline, as the world's numbers are, so it reads over any backdrop.
    bool outline = false;
    const char* TypeName() const override { return "UIText"; }
};

class Button : public Behaviour<Button> {
public:
    bool interactable = true;
    UIEvent<> onClick;
    // Set while the pointer is held down on it (the pressed look).
    bool pressed = false;
    // What a tap does: invoke the listeners if the button can be used.
    void Click();
    const char* TypeName() const override { return "Button"; }
};

class Scrollbar : public Behaviour<Scrollbar> {
public:
    float size = 0.2f;
    float value() const { return value_; }
    void SetValue(float v);
    UIEvent<float> onValueChanged;
    const char* TypeName() const override { return "Scrollbar"; }

private:
    float value_ = 0.0f;
};

// Lays the active children out in a row or a column, `spacing` apart, starting at `padding`.
// A vertical list of several columns fills rows left to right, `columnSpacing` apart and
// centred on the list's x.
class ScrollLayout : public Behaviour<ScrollLayout> {
public:
    bool vertical = true;
    float spacing = 220.0f;
    float padding = 0.0f;
    int columns = 1;
    float columnSpacing = 0.0f;
    // Rows (or entries of a row) the active children take.
    int LineCount() const;
    void LateUpdate() override;
    void Layout();
    const char* TypeName() const override { return "ScrollLayout"; }
};
