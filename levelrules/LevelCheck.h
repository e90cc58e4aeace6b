#pragma once
// The one verdict on whether a level is fit to reach players: it loads with the shipped files'
// loader, has no errors, and the rule model wins it on every checked screen. The level tools, the
// game server (through the WebAssembly build of this library) and the console all ask this.

#include <string>
#include <vector>

#include "content/LevelFile.h"
#include "levelrules/LevelTools.h"
#include "levelrules/RuleModel.h"
#include "levelrules/Solver.h"

namespace LevelCheck {

// What the model makes of a drop list on each screen: "win", or the first other result ("lose",
// "unreachable T:F", "refused") with the screen, "... at WxH".
std::string ModelSays(const LevelDefinition& definition, const std::vector<RuleModel::Drop>& drops,
                      const std::vector<LevelTools::ScreenSize>& screens);

// A level's JSON text checked and solved on the checked screens; the answer is JSON:
//   {"loaded": bool, "field": "...", "reason": "...",          (when it does not load)
//    "errors": [...], "notes": [...],
//    "solution": {"winnable": bool, "proven": bool, "drops": "T:F,...", "count": N, "why": "..."},
//    "difficulty": {"score": 1..10, "shortest": N, "longest": N, "traps": N},
//    "publishable": bool, "reason": "..."}
// `reason` says in a line why a level is not publishable. `name` names the level in messages.
std::string Check(const std::string& text, const std::string& name, const Solver::Bounds& bounds = {});

}  // namespace LevelCheck
