#pragma once
// The console's preview of a level: the page (platform/web/page/preview.html, framed by the
// level editor) starts the game with TH_PREVIEW set, and the game then plays the one level the
// editor sends, from its start, every time a changed one comes. Nothing of the player's game
// runs: no splash, no menu, no SDK (so no session, no records, no remote configuration, no
// ads), no level set asked for, and the data folder lives in the page's memory only, never in
// the player's saved folder in the browser's storage.

#include <string>

class World;

namespace Preview {

// The preview's data folder: in memory, gone with the page.
inline constexpr const char* kDataDir = "/preview";

// Whether the page asked for a preview.
bool Asked();

// Readies a preview world: its folder, and ads that answer at once.
void Prepare();

// The page's hooks: "previewFile" (where the page writes the level's JSON) and "preview" (plays
// that file from its start; {ok: true}, or {error} with the level loader's message, leaving
// the level shown before in place).
void Register(World& world);

}  // namespace Preview
