#pragma once
// What stands on a floor and meets the hero, as one table with a row per kind: the enemies a
// level file names (its enemiesPrefab values, in order), the weapon, the multiplier, the trap,
// the key and the boss. A row gives the kind's name, the tag and art of its templates, the rule of
// its label, what meeting it does to the hero, how far he stops before it, its sound and how it
// goes once beaten. An occupant keeps its row (Enemy::Kind()), so fights, labels and sounds ask
// the row, never a tag.
//
// Placements() turns a floor's definition into the occupants its tower places, in order; the game
// places them, and the level tools' rule model, validate and the cross-check's random levels read
// the same list and the same rows. A new kind is a row here, its meeting rule and its art.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/battlefield/Tower.h"

// What a meeting starts, and what it leaves of the hero's number.
struct Meeting {
    enum Act : uint8_t {
        Count,      // his number counts by the occupant's (down to 0 at the lowest)
        Multiply,   // his number counts up to itself times the occupant's
        AddAtOnce,  // the occupant's number is added at once, without a count
        Die,        // the occupant strikes back: he falls
        TakeKey,    // he picks the key up, and the gate it belongs to opens
        Nothing,
    };
    Act act = Nothing;
    bool strikes = false;    // he strikes the occupant (its fall follows)
    bool takesLook = false;  // he takes the occupant's look: its sprite names a hero skin
    bool chimes = false;     // the pick-up sound plays as the meeting starts

    // His number once the meeting has played out, from `hero` meeting `value`. One that leaves
    // the occupant standing repeats at every step, so a hero it does not let pass ends at 0.
    float After(float hero, int value) const;
    // The occupant is taken by the meeting (beaten, picked up).
    bool Takes(float hero, int value) const;
};

struct OccupantKind {
    // Where a floor's definition names it.
    enum Source : uint8_t { EnemyList, Weapon, Multiplier, Trap, KeyFlag, BossOfLevel };
    // What its label shows for a number n above 0 (at or below 0 it shows n).
    enum Label : uint8_t { Number, Plus, Times, NoLabel };
    // The sound of the hero's weapon touching it.
    enum Sound : uint8_t { Silent, Attack, TrapTouch, PickUp };
    // How it goes once its number is 0.
    enum Removal : uint8_t { Falls, Shrinks, SwitchesOff, Stays };

    // One template: its name and its sprite (a weapon's sprite is the hero skin it gives).
    struct Art {
        std::string_view name, sprite;
    };

    std::string_view name;
    Source source;
    std::string_view tag;
    std::span<const Art> art;  // its templates, one of which a placement draws when there are several
    Label label;
    Meeting (*meet)(float hero, int value, bool canMultiply);
    float walkUp;  // he stops this far left of it to meet it
    Sound sound;
    Removal removal;
    bool animated;        // a character with idle, attack and fall states
    bool counted;         // the win waits for it to go, and meeting it starts a count
    bool holdsNextTower;  // while it stands, the next tower takes no drops

    std::string LabelText(int number) const;
};

namespace OccupantKinds {

// Every kind; the enemy kinds first, row v for enemiesPrefab value v.
std::span<const OccupantKind> All();
const OccupantKind& Get(size_t index);
// The row's index in All().
size_t IndexOf(const OccupantKind& kind);

// The kinds a level file may name in ListEnemy (0 to EnemyKindCount() - 1), and their names.
size_t EnemyKindCount();
const OccupantKind* EnemyKind(int enemiesPrefab);  // none outside the range
std::vector<std::string> EnemyKindNames();

// The row of a kind named elsewhere than in ListEnemy (Weapon, Multiplier, Trap, KeyFlag, BossOfLevel).
const OccupantKind& Of(OccupantKind::Source source);

// The enemy templates in the order of a tower's enemy list: the named characters in kind order,
// the plain ones, then kinds added since. A kind places its first template, or one drawn from its
// several (EnemyPlacement).
const std::vector<OccupantKind::Art>& EnemyTemplates();
size_t EnemyTemplateFirst(const OccupantKind& kind);
// The kind whose template stands at `index` of that list; none past its end.
const OccupantKind* EnemyTemplateKind(size_t index);

// One occupant a floor's definition places.
struct Placement {
    const OccupantKind* kind = nullptr;  // the row its template belongs to
    int value = 0;                       // its number
    // Which template: for an enemy, index `first` of the tower's enemy list, or one drawn from
    // `count` starting there; for a multiplier, one drawn from `count`; weapons and traps draw
    // from the tower's whole list (count 0). A key has one template.
    int first = 0, count = 1;
};

// What the tower places on a floor from its definition, in the order it places them (which is the
// order the hero meets them), and whether the floor's sort order was applied. Only a floor
// holding both lists is ordered by its sort type; an unknown type places neither list, EOE and
// OEO place the first two of one list and the first of the other (the enemies picked by their
// value among the tower's enemy templates). Enemy kinds outside the table and obstacles of 0 that
// do not multiply place nothing; the key comes last, after the floor's other things.
// One ListEnemy entry (by its kind, or by its value as EOE and OEO pick) and one ListObs entry;
// none for what places nothing.
std::optional<Placement> EnemyPlacement(const Tower::Floor::EnemyInFl& entry, bool byValue);
std::optional<Placement> ObstaclePlacement(const Tower::Floor::ObsInFL& entry);

struct FloorPlacements {
    std::vector<Placement> occupants;  // without the key
    bool sorted = false;               // the definition is marked sorted afterwards
};
FloorPlacements Placements(const Tower::Floor& floor);

}  // namespace OccupantKinds
