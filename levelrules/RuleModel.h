#pragma once
// The rules of a level as plain data and arithmetic, without any scene: what a drop does to the
// hero's number and to the towers, and how the level ends. The level tools search thousands of
// drop lists through it in the time the simulator plays one; a cross-check against the simulator
// keeps the two in step.
//
// A drop names a tower and a floor in that tower's list at the moment of the drop, as the
// simulator's drop lists do. The hero is let go on that floor's drop point and lands on the
// nearest open point within reach, so a drop on a closed floor lands him nowhere and takes him off
// the floor he stood on.

#include <cstdint>
#include <string>
#include <vector>

#include "content/LevelFile.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/OccupantKind.h"
#include "game/match/DropList.h"

namespace RuleModel {

// Where things stand in the world, as the game's layout (game/battlefield/Layout.h) and templates
// put them.
struct Geometry {
    float towerGap = Layout::kTowerGap;        // side by side: tower i stands at x = i * towerGap
    float floorHeight = Layout::kFloorHeight;  // floors of a tower, and stacked rows, this far apart
    float roomWidth = Layout::kRoomWidth;      // stacked: rooms of a row this far apart
    float pairShift = Layout::kPairShift;      // stacked: a row of two moves this far left
    // A floor is built at the scale a moved floor grows to; its drop point sits on its floor line
    // left of its middle in the world either way.
    float pointX = Layout::kPointX / Layout::kFloorScale.x;  // from the floor's origin, unscaled
    float pointY = Layout::kFloorLine / Layout::kFloorScale.y;
    float floorScaleX = Layout::kFloorScale.x, floorScaleY = Layout::kFloorScale.y;  // a floor as built
    float movedScaleX = Layout::kFloorScale.x, movedScaleY = Layout::kFloorScale.y;  // one moved over
    float startX = Layout::kStartPointX, startY = Layout::kFloorLine;                // the hero's start point
    float snapRange = Layout::kSnapRange;
    float walkBack = Layout::kWalkBack;  // see Layout
    float sinkLag = Layout::kSinkLag;

    // What the view model needs of the scene (see ViewModel.h).
    float roomW = Layout::kRoomW, roomH = Layout::kRoomH;  // a floor's room as drawn, about its middle
    float heroW = Layout::kHeroW, heroH = Layout::kHeroH;  // the hero's body, standing on his feet
    float grip = Layout::kHeroGrip;                        // from his feet up to where a finger holds him
    float homeCamX = Layout::kHomeCamX, towerCamX = Layout::kTowerCamX, towerCamY = Layout::kTowerCamY;
    float stackCamSize = Layout::kStackCamSize;  // the stacked level's camera before it is fitted
    float keeperMargin = Layout::kKeeperMargin;  // kept free around the hero and his next tower
    float walkOut = Layout::kChestRunOut;        // the chest walk goes this far right
    float walkPress = Layout::kChestRunOut;  // where it has him when a finger presses (it turns back then)
};

// What a floor of a level file holds after its drop point, in the order the tower builds it, as
// the game's floor lays it out (Layout::RowFor).
std::vector<Layout::Held> Held(const Tower::Floor& floor);

// The phone's screen the level is played on.
struct Screen {
    int width = 1080, height = 1920;
};

struct Point {
    float x = 0, y = 0;
};

// Where the main camera rests and whether the keeper camera put it there.
struct Pose {
    float x = 0, y = 0, size = 0;
    bool keeper = false;
    bool operator==(const Pose&) const = default;
};

// Why a finger cannot make a drop: what is not in the free part of the screen.
enum class Reach : uint8_t { Yes, HeroUnderInterface, HeroOffScreen, FloorUnderInterface, FloorOffScreen };

// Something the hero meets: its kind's row decides what the meeting does.
struct Occupant {
    const OccupantKind* kind = nullptr;
    int value = 0;
};

// The level as built: fixed for the whole play.
struct Level {
    struct Floor {
        int tower = 0, index = 0;         // where it was built
        std::vector<Occupant> occupants;  // in the order the hero meets them
        int goals = 0;                    // princesses and plain chests standing on it
        bool gate = false;
        int chests = 0;  // bonus chests and bonus princesses
        // Per occupant: where the hero ends up once he has met it, from the floor's middle.
        std::vector<float> meetX;
    };
    std::string name;
    float hero = 0;
    bool sideBySide = true;
    int weaponMin = 0, weaponMax = 0;
    int boss = 0;         // 0: no boss
    int goalFloor = -1;   // the goal that decides the level, if any
    int chestsTotal = 0;  // every bonus chest of the level
    int counted = 0;      // enemies, weapons, multipliers and traps the plain and boss rules wait for
    std::vector<Floor> floors;
    std::vector<std::vector<int>> towers;  // floor ids per tower, bottom first
    std::vector<float> rowShift;           // stacked: how far each row is moved sideways
    std::vector<int> lastKey, lastGate;    // per tower: the floor holding its key / its gate, or -1
    Geometry geometry;
    Screen screen;
    // Refuse a drop a finger could not make on `screen` (hero or floor outside the free part).
    bool onScreen = false;
    Pose stackView;  // stacked: the camera fitted to the whole stack

    bool bonusWeapon() const { return weaponMin != 0 && weaponMax != 0; }
    // Won once every bonus chest is open: a level of bonus chests without a goal or a boss. The
    // game plays it without the hero's number on show.
    bool chestLevel() const { return goalFloor < 0 && boss == 0 && chestsTotal > 0; }
    // How many values the bonus weapon can take (1 without one), and the i-th of them, lowest
    // first (0 without one).
    long long WeaponValueCount() const;
    int WeaponValue(long long i) const;
    // All of them: a level's bounds may span billions, so mind WeaponValueCount() first.
    std::vector<int> WeaponValues() const;
};

// With `onScreen`, a drop the view on `screen` does not let a finger make is refused.
Level Build(const LevelDefinition& definition, const Geometry& geometry = {}, Screen screen = {},
            bool onScreen = false);

using Drop = DropList::Drop;

enum class Status : uint8_t { Playing, Won, Lost };

struct State {
    float hero = 0;
    Status status = Status::Playing;
    int heroFloor = -1;                    // the floor he stands on; -1 on none (start point, air)
    std::vector<uint8_t> taken;            // per floor: occupants beaten or picked up
    std::vector<uint8_t> chestsOpen;       // per floor: its bonus chests are open
    std::vector<uint8_t> gateGone;         // per floor: its gate has been removed
    std::vector<int8_t> at;                // per floor: the tower it stands on now
    std::vector<std::vector<int>> towers;  // floor ids per tower, in each tower's list order
    int weaponValue = 0;                   // what the bonus weapon is worth once it is out
    int weaponFloor = -1;                  // where it lies, if it is out and not taken
    bool weaponPlaced = false;             // a level places one at most
    int counted = 0;                       // of Level::counted, those still standing
    int opened = 0;                        // bonus chests opened
    bool walking = false;                  // a walk to open chests is still carrying him
    float walkX = 0;                       // where it lets him go
    std::vector<int8_t> sinking;           // per tower: floors from this slot up are still sinking
    float heroDx = 0;                      // on a floor: his feet, from the floor's middle
    std::vector<uint8_t> camOff;           // per tower: its camera has been switched off
    std::vector<uint8_t> chestsSeen;       // per tower: chests its camera counted open
    Pose view;                             // where the view rests before the next drop

    // A compact key for telling states apart in a search; without the hero's number, for telling
    // apart positions that differ only in it.
    std::string Key(bool withHero = true) const;
};

// The level at the start of play; `weaponValue` is what the bonus weapon will be worth (the
// game draws it once, between the level's bounds).
State Start(const Level& level, int weaponValue = 0);

// The floor a tower lists at `index` now, or -1.
int FloorAt(const State& state, int tower, int index);

struct DropResult {
    bool valid = true;         // false: the level has ended, or no such tower or floor exists now
    bool landed = false;       // he stands on a floor afterwards
    bool fought = false;       // he met an occupant or picked up the bonus weapon
    Reach reach = Reach::Yes;  // not Yes: refused, the screen does not show what the drop needs
};

DropResult Play(const Level& level, State& state, Drop drop);

// A floor's middle where it stands now, and its drop point.
Point FloorOrigin(const Level& level, const State& state, int floor);
Point DropPoint(const Level& level, const State& state, int floor);
// Enemies still standing on the floors built in `tower`.
int EnemiesLeft(const Level& level, const State& state, int tower);
// Occupants of a floor not yet beaten or picked up.
int Remaining(const Level& level, const State& state, int floor);

// Every drop that names an existing tower and floor now, in tower then floor order.
std::vector<Drop> Drops(const State& state);

const char* StatusName(Status status);
// The simulator's words for a refused drop: "the hero is off screen", "floor 1:0 is under the
// interface", ...
std::string Why(Reach reach, Drop drop);

}  // namespace RuleModel
