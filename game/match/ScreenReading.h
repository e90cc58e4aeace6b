#pragma once
// What is on screen for whoever drives the game from outside: the hero at the point a finger
// holds him and whether he may be picked up, each floor's drop point as the drop lists number
// them, the tutorial hand's box, and the interface elements with their text. The desktop's
// screen report and the browser page's test hooks both read the screen through here, so a test
// that plays by these positions plays by the same rules in either front end. Positions are
// screen pixels (the whole window or canvas) with the origin top-left.

#include <optional>
#include <string>
#include <vector>

#include "platform/Object.h"

class World;

namespace ScreenReading {

struct Point {
    float x = 0, y = 0;
    bool reachable = false;  // on screen below the in-level interface
};

// A world point on screen; none without a main camera.
std::optional<Point> OnScreen(World& world, Vector3 at);

struct Hero {
    Point at;    // where a finger holds him
    bool ready;  // he may be picked up now
    float strength;
};
// The hero while he is in the scene and on camera.
std::optional<Hero> FindHero(World& world);

struct Floor {
    int tower = 0, floor = 0;
    Point at;   // letting the hero go here puts his feet on the floor's drop point
    bool open;  // its drop point is taken (active, on an active floor)
    // The numbers its occupants show ("+5", "x2", "12"; a key shows none), in the floor's order.
    std::vector<std::string> labels;
};
// Every floor with a drop point, tower by tower from the bottom floor up.
std::vector<Floor> Floors(World& world);
std::optional<Floor> FindFloor(World& world, int tower, int floor);

// Where the free part of the screen (below the in-level interface) begins, from the top.
float FreeTop(World& world);

struct Hand {
    float x = 0, y = 0, w = 0, h = 0;  // x, y: the top-left corner
    std::optional<Point> tip;
};
// The tutorial hand while it shows, as the front ends draw it.
std::optional<Hand> TutorialHand(World& world);

struct Element {
    std::string name;
    float x = 0, y = 0, w = 0, h = 0;  // x, y: the centre
    bool button = false, interactable = false, enabled = false;
    std::optional<std::string> text;
};
// Every active interface element on a canvas.
std::vector<Element> Interface(World& world);

}  // namespace ScreenReading
