#pragma once
// Small helpers for building screen interfaces in code: a canvas, panels, labels and buttons in
// canvas units (1080 x 1920, origin bottom-left, positions are centres).

#include <functional>
#include <string>

#include "platform/Object.h"
#include "platform/ui/UI.h"

namespace Ui {

GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0);

// Points of the screen's safe area a piece can hold on to when the screen is not the canvas's
// shape (UIRect's anchors); everything else keeps its place about the middle.
inline constexpr Vector2 kTop{0.5f, 1.0f}, kTopLeft{0.0f, 1.0f}, kTopRight{1.0f, 1.0f};
inline constexpr Vector2 kLeft{0.0f, 0.5f}, kRight{1.0f, 0.5f};
// Keeps `o`, and what lies in it, at its distance from that point.
void Pin(GameObject* o, Vector2 point);
// Stretches `o` over the whole screen, past the safe area: a dim, a backdrop, a panel that takes
// every press. Panel does this to any panel laid out over the whole canvas.
void Cover(GameObject* o);

// A rectangle with an image (a panel, an icon). `sprite` may be empty for a plain colour.
GameObject* Panel(GameObject* parent, const std::string& name, Vector2 at, Vector2 size,
                  const std::string& sprite, Color color = {1, 1, 1, 1});
// A panel that only decorates: the pointer goes through it.
GameObject* Decoration(GameObject* parent, const std::string& name, Vector2 at, Vector2 size,
                       const std::string& sprite, Color color = {1, 1, 1, 1});
// A label showing `text` as it is (a count, a price); code rewrites it.
UIText* Label(GameObject* parent, const std::string& name, Vector2 at, const std::string& text,
              float fontSize = 56.0f, Color color = {1, 1, 1, 1});
// A label showing the text of `key` in the player's language, kept so when it changes.
UIText* Caption(GameObject* parent, const std::string& name, Vector2 at, const std::string& key,
                float fontSize = 56.0f, Color color = {1, 1, 1, 1});
// A button with the caption of `captionKey` (none when empty); `onClick` may be empty (the
// scene wires it later).
Button* MakeButton(GameObject* parent, const std::string& name, Vector2 at, Vector2 size,
                   const std::string& captionKey, std::function<void()> onClick = nullptr,
                   const std::string& sprite = "button");

// A panel's title (the text of `titleKey`) on its ribbon.
void Ribbon(GameObject* panel, Vector2 at, const std::string& titleKey);

// Where a notice's parts sit on the canvas: the panel centred on the screen, two lines of text
// (centre heights and font sizes) and the OK button's centre height.
struct NoticeLayout {
    Vector2 size;
    float firstLine, firstSize;
    float secondLine, secondSize;
    float ok;
};
// A notice over the screen, hidden until shown: two lines ("Message", "Message2": the texts of
// the keys, the second blank when its key is empty) and an "OkButton" that hides it again.
GameObject* Notice(GameObject* parent, const std::string& name, const NoticeLayout& layout,
                   const std::string& firstKey, const std::string& secondKey);

// The mark of a button that costs a video, on its top right corner, so the player knows before
// tapping. `at` and `size` are the button's.
GameObject* VideoBadge(GameObject* button, Vector2 at, Vector2 size);

}  // namespace Ui
