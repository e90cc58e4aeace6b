#pragma once
// The rule model of a level with the geometry the game's own templates and layout give it.

#include "app/towerhero-levels/RuleModel.h"

namespace RuleModel {

// Read once from the floor template (its scale and drop point) and the scene's start point.
const Geometry& GameGeometry();

// Build() with that geometry.
Level Model(const LevelDefinition& definition);

}  // namespace RuleModel
