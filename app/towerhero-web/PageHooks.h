#pragma once
// The page's test hooks (window.towerhero) for the game in the browser: the state of play, where
// the hero, a floor's drop point and a button are on the page, and a preference text's stored
// form. Positions come from game/match/Inspection, as the desktop's screen report's do.

namespace PageHooks {

// Registers every hook with the page (platform/web/WebFrontEnd).
void Register();

}  // namespace PageHooks
