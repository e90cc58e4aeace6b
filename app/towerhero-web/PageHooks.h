#pragma once
// The page's test hooks (window.towerhero) for the game in the browser: the state of play, where
// the hero, a floor's drop point (and the numbers on it) and a button are on the page, and a preference
// text's stored form, and which level set plays. Positions come from game/match/ScreenReading, as the
// desktop's screen report's do.

#include <functional>

#include <nlohmann/json.hpp>

namespace PageHooks {

// Registers every hook with the page (platform/web/WebFrontEnd); `levelSet` says which level set
// plays ({source, version}).
void Register(std::function<nlohmann::json()> levelSet);

}  // namespace PageHooks
