#pragma once
// The page's test hooks (window.towerhero) for the game in the browser: the state of play, where
// the hero, a floor's drop point and a button are on the page, and a preference text's stored
// form, and which level set plays. Positions come from game/match/ScreenReading, as the desktop's screen
// report's do.

namespace LevelSet {
class Waiting;
}

namespace PageHooks {

// Registers every hook with the page (platform/web/WebFrontEnd); `levels` says which level set
// plays, and lives as long as the page.
void Register(const LevelSet::Waiting& levels);

}  // namespace PageHooks
