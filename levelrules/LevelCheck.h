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

// On a level that hides the hero's number (RuleModel::Level::chestLevel), the drops a player can
// make on a checked screen that lose: he cannot see that his number is too low, so such a drop is
// a trap he cannot read. Every position reached by drops that do not lose is tried, on each screen
// and for each value the bonus weapon can take; one note per occupant that kills him, at the
// earliest drop it can, e.g. "Level 060: the hero's number is hidden, yet drop 2 (after 1:0) on
// 1:2 loses: at 17 he meets the trap -20". A search stopped at its bound says so in a note.
struct SearchBound {
    // Over all screens and values together: positions kept, and drops played times the level's
    // floors (as Solver::Bounds counts work), so a level at the file limits stops in seconds.
    long long positions = 200'000;
    long long work = 100'000'000;
};
std::vector<std::string> HiddenNumberNotes(const LevelDefinition& definition, SearchBound bound = {});

// What a designer should look at before a level ships: LevelTools::Validate's mistakes, then the
// hidden-number notes (only on a level without errors, whose model names what it plays).
std::vector<std::string> Notes(const LevelDefinition& definition);

// A level's JSON text checked and solved on the checked screens; the answer is JSON:
//   {"loaded": bool, "field": "...", "reason": "...",          (when it does not load)
//    "errors": [...], "notes": [...],                          (Notes)
//    "solution": {"winnable": bool, "proven": bool, "drops": "T:F,...", "count": N, "why": "..."},
//    "difficulty": {"score": 1..10, "shortest": N, "longest": N, "traps": N},
//    "publishable": bool, "reason": "..."}
// `reason` says in a line why a level is not publishable. `name` names the level in messages.
std::string Check(const std::string& text, const std::string& name, const Solver::Bounds& bounds = {});

}  // namespace LevelCheck
