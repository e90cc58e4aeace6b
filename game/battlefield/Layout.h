#pragma once
// Where a level's things stand and how long they take to move: the spacing of towers, floors and
// rooms, the floor's scale and its slots, the tweens that move floors and the hero, and the tower
// cameras. The game builds and moves its scene by these, and the level tools' rule model measures
// the same world by them, so the two cannot drift apart.

#include <array>
#include <cstddef>

#include "platform/ScreenFit.h"

namespace Layout {

// Side by side, tower i stands at x = i * kTowerGap; a tower's floors stand kFloorHeight apart,
// and stacked, so do its rows.
inline constexpr float kTowerGap = 5.5f;
inline constexpr float kFloorHeight = 2.2f;
// Stacked, the rooms of a row stand kRoomWidth apart; a row of three moves one room left and a
// row of two kPairShift, so that each stands about the middle.
inline constexpr float kRoomWidth = 3.75f;
inline constexpr float kPairShift = 1.5f;

// A floor that moves over to the hero's side grows to this scale; every floor is built at it, so
// a moved floor looks like the rest of the tower it joins.
struct Scale {
    float x, y, z;
};
inline constexpr Scale kFloorScale{1.3f, 0.7f, 2.0f};
// The room as drawn: 3.6 wide, one floor high, its floor line 1.05 below its middle; the drop
// point stands 1 left of the middle on that line.
inline constexpr float kRoomW = 3.6f, kRoomH = kFloorHeight;
// Its walls are kRoomWall thick and its ceiling beam kRoomBeam deep: nothing of a room is drawn
// on them.
inline constexpr float kRoomWall = 0.14f, kRoomBeam = 0.1f;
inline constexpr float kFloorLine = -1.05f;
inline constexpr float kPointX = -1.0f;

// Where a floor's children stand, from the floor's middle, by how many children it has (the drop
// point is child 0 and stays): row c holds the slots of children 1 to c - 1. A floor whose child
// looked at is a gate lays out by the gate's rows; a floor with more children than rows leaves
// them where they are.
struct Slot {
    float x, y;
};
inline constexpr std::size_t kMaxSlots = 4;
struct SlotRow {
    std::size_t n;
    std::array<Slot, kMaxSlots> at;
    // A row for occupants alone: a floor that also holds a goal (a chest, a princess) leaves its
    // children where they were built; bonus chests beside one occupant have a row of their own.
    bool occupantsOnly = false;
};
inline constexpr std::array<SlotRow, 6> kPlainSlots{{
    {0, {}},
    {0, {}},
    {1, {{{1.0f, -1.05f}}}},
    {2, {{{0.35f, -1.05f}, {1.2f, -1.05f}}}},
    {3, {{{-0.3f, -1.05f}, {0.5f, -1.05f}, {1.2f, -1.05f}}}},
    // Four (an enemy, two items and the key): closer together, the last against the wall, yet
    // far enough apart that no figure covers more than a third of its neighbour.
    {4, {{{-0.4f, -1.05f}, {0.25f, -1.05f}, {0.85f, -1.05f}, {1.4f, -1.05f}}}, true},
}};
// The gate (last) stands between the drop point and the occupants, so its bars cross neither
// them nor their numbers; before three occupants it stands closer to the point, to leave them
// room. Of two behind it the first stands well clear of the second: a three-digit number over
// the first reached over the head of a princess second.
inline constexpr std::array<SlotRow, 6> kGateSlots{{
    {0, {}},
    {0, {}},
    {1, {{{-0.3f, -1.1f}}}},
    {2, {{{0.9f, -1.0f}, {-0.3f, -1.1f}}}},
    {3, {{{0.55f, -1.0f}, {1.4f, -1.0f}, {-0.3f, -1.1f}}}},
    {4, {{{0.25f, -1.0f}, {0.85f, -1.0f}, {1.5f, -1.0f}, {-0.4f, -1.1f}}}},
}};

// A bonus room holds three bonus chests or three bonus princesses. Alone, the three stand as
// three occupants do; after the room's one occupant they stand by the rows here (the occupant
// first, where a room of four puts its first): princesses in a row right of it, chests in a pile
// of two with one on top, since three chests and an occupant side by side are wider than the
// room. Every one stands within the weapon's reach (kWeaponReach) of a hero on the drop point, so
// all three open whatever the walk up to the occupant leaves of the chest run.
inline constexpr SlotRow kGuardedBonusChests{
    4, {{{-0.4f, -1.05f}, {0.4f, -1.05f}, {1.1f, -1.05f}, {0.75f, -0.28f}}}, true};
inline constexpr SlotRow kGuardedBonusPrincesses{
    4, {{{-0.4f, -1.05f}, {0.2f, -1.05f}, {0.625f, -1.05f}, {1.05f, -1.05f}}}, true};

// What a room's children are, after its drop point, as far as where they stand goes.
enum class Held : unsigned char { Occupant, Gate, BonusChest, BonusPrincess, Goal };

// The row a room of these children stands in, or null: they stay where they were built. Each
// child looks the row up in its own table (a gate in kGateSlots), and the last one that finds a
// row decides; a row for occupants alone is not used where a goal or a bonus chest stands.
inline const SlotRow* RowFor(const Held* held, std::size_t n) {
    auto bonus = [](Held h) { return h == Held::BonusChest || h == Held::BonusPrincess; };
    if (n == 4 && held[0] == Held::Occupant && bonus(held[1]) && held[2] == held[1] && held[3] == held[1])
        return held[1] == Held::BonusPrincess ? &kGuardedBonusPrincesses : &kGuardedBonusChests;
    const std::size_t c = n + 1;
    bool goal = false;
    for (std::size_t k = 0; k < n; ++k) goal = goal || bonus(held[k]) || held[k] == Held::Goal;
    const SlotRow* row = nullptr;
    for (std::size_t k = 0; k < n; ++k) {
        const auto& table = held[k] == Held::Gate ? kGateSlots : kPlainSlots;
        if (c < table.size() && !(table[c].occupantsOnly && goal))
            row = &table[c];
    }
    return row;
}

// Two numbers side by side keep a clear space of at least this share of their height between
// them: closer, "8" and "+5" read as one sum.
inline constexpr float kLabelGap = 0.5f;

// Tween durations, in seconds: the floors above one that moved over sink into place, a moved
// floor grows from nothing on the target tower, the hero walks up to what he meets.
inline constexpr float kSinkSeconds = 0.5f;
inline constexpr float kGrowSeconds = 0.5f;
inline constexpr float kWalkUpSeconds = 0.5f;

// Tower cameras, from their tower: the hero's tower's frames the first enemy tower from its left,
// an enemy tower's frames it with the tower before it; both at this height and size as built.
inline constexpr float kHomeCamX = 2.75f, kTowerCamX = -2.75f, kTowerCamY = 4.5f;
inline constexpr float kTowerCamSize = 7.0f;
// They zoom out on tall screens, by the height-to-width ratio in whole steps; other screens keep
// the size they were built with.
inline constexpr float TowerCamSize(int screenWidth, int screenHeight) {
    const int r = screenHeight / (screenWidth > 1 ? screenWidth : 1);
    return r == 2 ? 12.0f : r == 1 ? 10.0f : kTowerCamSize;
}
// On a screen: measured on the 9:16 view the camera keeps whole there (ScreenFit), since a
// taller or wider screen already shows more around that view; zooming out for it as well would
// only shrink the level.
inline float TowerCamSize(const ScreenFit& screen) {
    const ScreenFit::Box view = screen.ReferenceBox();
    return TowerCamSize(static_cast<int>(view.w + 0.5f), static_cast<int>(view.h + 0.5f));
}

// The hero starts on the drop point of his own tower, kStartPointX from its middle on its floor
// line. His body is kHeroW by kHeroH standing on his feet; a finger holds him at its middle,
// kHeroGrip above them.
inline constexpr float kStartPointX = -1.0f;
inline constexpr float kHeroW = 1.0f, kHeroH = 1.6f, kHeroGrip = kHeroH / 2;

// His weapon reaches kWeaponReach in front of his feet, kWeaponHeight up: on a chest run it
// opens every bonus chest he passes. The bonus chest and princess can be opened across
// kBonusChestW and kBonusPrincessW about where they stand.
inline constexpr float kWeaponReach = 1.8f, kWeaponHeight = 1.2f;
inline constexpr float kBonusChestW = 0.9f, kBonusPrincessW = 0.8f;
// A guarded bonus room's three in reach from the drop point, with a tenth to spare.
constexpr bool InReach(const SlotRow& row, float width) {
    for (std::size_t k = 1; k < row.n; ++k)
        if (row.at[k].x - width / 2 > kPointX + kWeaponReach - 0.1f ||
            row.at[k].y > kFloorLine + kWeaponHeight)
            return false;
    return true;
}
static_assert(InReach(kGuardedBonusChests, kBonusChestW) &&
              InReach(kGuardedBonusPrincesses, kBonusPrincessW));

// A hero let go within kSnapRange of an open drop point lands on the nearest one.
inline constexpr float kSnapRange = 2.0f;

// In a level of several chests every drop but one on the start point is a run at them: the hero
// goes kChestRunOut right of the point he landed on and steps back onto it. A finger that presses
// on him during the run finds him at its far end, where he turns back.
inline constexpr float kChestRunOut = 1.0f;
inline constexpr float kChestRunOutSeconds = 1.0f, kChestRunBackSeconds = 0.5f;

// The view keeper keeps kKeeperMargin free around the hero and what he must be dropped on next,
// and counts a view within kKeeperSlack of showing that as showing it (a view fitted to exactly
// that box must count). The stacked level's camera is built at kStackCamSize, the least it is
// zoomed to once fitted to the whole stack.
inline constexpr float kKeeperMargin = 0.4f, kKeeperSlack = 0.01f;
inline constexpr float kStackCamSize = 8.5f;

// Before the boss the hero grows to this many times his size; his number is drawn no smaller
// than it was (its own scale shrinks by as much), so the growth alone never makes it harder to read.
inline constexpr float kBossGrowth = 5.0f;
// The boss's number stands kBossNumberHigh over his feet, on his head. Once the grown hero stands
// in front of him it goes to kBossNumberLow, under his feet, over the ground: each time the hero
// strikes, his face comes over the boss's head, and with it over a number left there.
inline constexpr float kBossNumberHigh = 3.4f, kBossNumberLow = -0.6f;
// Where the boss fight stands, from the last tower (the stack on a stacked level), on its floor
// line kBossY: the grown hero walks to kBossStandX and the boss waits kBossApart further right.
// His strike lunges and leans forward, so that at its height his front reaches about 4.8 past
// where he stands, and the boss's art about 1 either side of his: this far apart, the blow comes
// over less than a third of any boss. The boss camera stands between them, a little towards the
// hero, whose art reaches further behind him than the boss's does.
inline constexpr float kBossStandX = 4.0f, kBossApart = 5.5f, kBossX = kBossStandX + kBossApart;
inline constexpr float kBossY = -1.0f;
inline constexpr float kBossCamX = kBossX - kBossApart / 2 - 0.2f, kBossCamY = 1.5f, kBossCamSize = 7.5f;

// What the rule model cannot take from the scene: two hand-fitted lags of the game's timing
// against a player who drops as soon as the view rests. The chest run takes its out and back
// seconds; a hero picked up before it ends is let go about kWalkBack right of the point he walked
// from. Floors that sink over kSinkSeconds are caught by a drop aimed within about 0.3 s of the
// sink kSinkLag higher than where they come to rest.
inline constexpr float kWalkBack = 0.11f;
inline constexpr float kSinkLag = 0.48f;

}  // namespace Layout
