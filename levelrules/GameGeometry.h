#pragma once
// The rule model of a level with the geometry the game's own templates and layout give it.

#include "levelrules/RuleModel.h"

namespace RuleModel {

// Read once from the floor template (its scale and drop point) and the scene's start point.
const Geometry& GameGeometry();

// Build() with that geometry, played on `screen`; `onScreen` false plays drops the screen hides.
Level Model(const LevelDefinition& definition, Screen screen = {}, bool onScreen = true);

}  // namespace RuleModel
