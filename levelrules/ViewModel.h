#pragma once
// What the player's view shows after each drop, without a scene: which of the level's cameras is
// live (tower cameras by priority, each switched off as the play moves past its tower; the stacked
// level's camera fitted to the whole stack), whether the keeper camera takes over to frame the
// hero with his next tower, and so whether a finger can press on the hero and let him go on a
// floor below the interface. The screen geometry is the game's own (PlayView); the camera rules
// follow the battle's hand-over and the keeper.

#include "levelrules/RuleModel.h"

namespace RuleModel {

inline constexpr int kBossTower = 1000;

// The tower the player must drop on next: the first with an enemy; once none has, the goal's, the
// first with a closed chest, the first with anything left to meet; kBossTower for the boss alone;
// -1 when nothing is left.
int NextTower(const Level& level, const State& state);

// Where the hero's feet are while he rests.
Point HeroFeet(const Level& level, const State& state);

// Switches off the camera of every tower the play has moved past (no enemy left on it and the
// next tower beyond it); the first enemy tower takes the hero's tower's camera with it.
void HandOver(const Level& level, State& state);

// The stacked level's camera, fitted once to every row and the hero at the start.
Pose StackView(const Level& level, const State& state);

// Where the view comes to rest with the hero's feet at `feet`.
Pose Rest(const Level& level, const State& state, Point feet);

// Whether the view at `pose` lets a finger press at `press` (the hero) and let go at `release`.
Reach Sees(const Level& level, const Pose& pose, Point press, Point release);

}  // namespace RuleModel
