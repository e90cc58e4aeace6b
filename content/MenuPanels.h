#pragma once
// The menu's panels, one row each: the round side button that opens it (its name is the one
// `towerhero --tap` presses, its art and caption), the side of the menu it sits on, and the
// function that fills it. The menu stacks the openers down each side and the panels over the
// menu in the table's order, and wires each opener to its panel; a new screen of the menu is a
// row and its build function.

#include <functional>
#include <span>
#include <string>

class GameManager;
class GameObject;
class LvManager;
class PlayerController;
class SoundManager;

struct MenuPanel {
    enum class Side { Left, Right };

    // What a build function is given.
    struct Parts {
        GameObject* panel = nullptr;  // the full-screen overlay to fill, shown by the opener
        std::function<void()> close;  // hides the panel and brings the menu back
        GameManager* wallet = nullptr;
        LvManager* manager = nullptr;
        SoundManager* sound = nullptr;
        PlayerController* preview = nullptr;  // the hero on his podium
        GameObject* podium = nullptr;
        GameObject* noVideo = nullptr;  // the notice for a video that could not be watched
    };

    const char* name;
    const char* sprite;
    const char* icon;
    const char* caption;
    Side side;
    // Shown only once three taps on the title have revealed it.
    bool hidden;
    void (*build)(const Parts&);

    // The overlay's object: the opener's name and "Panel".
    std::string PanelName() const { return std::string(name) + "Panel"; }

    static std::span<const MenuPanel> All();
};
