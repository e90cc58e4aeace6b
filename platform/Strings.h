#pragma once
// The texts a player reads, by key, in the player's language. Each language has one table,
// <assets>/strings/<code>.json, an object of key to text; English is the reference every other
// table falls back to, key by key, so a table that is missing, damaged or short of a key still
// shows a whole screen (the gaps logged once when the table is read). Nothing else reads the
// tables. Texts may hold {0}, {1}... for the values a caller passes.
//
//     Strings::Use(Strings::Choose(Strings::FromEnvironment()));
//     label->text = Strings::Get("menu.play");
//     lv->text = Strings::Get("level.number", {std::to_string(n)});

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Strings {

inline constexpr std::string_view kEnglish = "en";

// Every shipped language, English first.
std::span<const std::string_view> Codes();

// The shipped language a locale names ("de_DE.UTF-8", "pt-BR", "zh_CN", "ja"), or empty when
// none fits. Region matters only where two shipped languages share one: Portuguese is the
// Brazilian table, Chinese the simplified one.
std::string Choose(std::string_view locale);
// The first of the preferred locales (best first) a shipped language fits; English when none.
std::string FromLocales(const std::vector<std::string>& preferred);
// The desktop's preferred locales, from LANGUAGE (a colon list), LC_ALL, LC_MESSAGES and LANG in
// that order; "C" and "POSIX" name no language.
std::vector<std::string> EnvironmentLocales();

// Shows `code` from now on (the table is read now). An unknown code shows English, with one
// warning line, and answers false.
bool Use(std::string_view code);
const std::string& Current();
// Changes whenever the language shown changes, so a label can tell it has to be written again.
int Revision();

// The text for `key` in the current language; English when the table lacks it; the key itself
// when English lacks it too (a fault the table tests catch).
std::string Get(std::string_view key);
std::string Get(std::string_view key, const std::vector<std::string>& values);
// The text for `key` when some table has it.
std::optional<std::string> Find(std::string_view key);

// The folder the tables are read from; the current world's assets when empty. Reading again
// from another folder drops what was read.
void SetFolder(std::string folder);

}  // namespace Strings
