#pragma once
// Which language the game shows: the one asked for at start (towerhero --lang, the page's
// ?lang=) for that run, else the player's choice in Settings (kept in the settings store), else
// the device's preferred locales, else English.

#include <string>

namespace Language {

inline constexpr const char* kPrefKey = "language";

// Once a world (and its settings store) exists. `asked` is empty when nothing was asked for.
void Start(const std::string& asked);
// The player's choice: shown at once on every screen that is up, and kept.
void Choose(const std::string& code);
// The shipped language after the current one, the first after the last.
std::string Next();

}  // namespace Language
