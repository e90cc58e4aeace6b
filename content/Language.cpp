/*
 * Picks the language at start, from a request, the saved choice or the device's locales, and lets
 * the player's choice replace it; Strings holds the current one, the settings store only what
 * Choose wrote.
 */
#include "content/Language.h"

#include "platform/PlayerPrefs.h"
#include "platform/Strings.h"
#include "platform/World.h"

namespace Language {

namespace {
bool Shipped(const std::string& code) {
    for (std::string_view c : Strings::Codes())
        if (c == code)
            return true;
    return false;
}
}  // namespace

void Start(const std::string& asked) {
    if (!asked.empty()) {
        Strings::Use(asked);
        return;
    }
    // A tool may start without a world, and so without a settings store.
    const std::string saved = World::current() ? PlayerPrefs::GetString(kPrefKey) : "";
    // A saved code that Strings::Codes() does not list is ignored and the device's locales decide.
    if (Shipped(saved))
        Strings::Use(saved);
    else
        Strings::Use(Strings::FromLocales(Strings::EnvironmentLocales()));
}

void Choose(const std::string& code) {
    if (!Shipped(code))
        return;
    Strings::Use(code);
    // Without a world the new language still shows but is not kept.
    if (!World::current())
        return;
    PlayerPrefs::SetString(kPrefKey, code);
    PlayerPrefs::Save();
}

std::string Next() {
    auto codes = Strings::Codes();
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == Strings::Current())
            return std::string(codes[(i + 1) % codes.size()]);
    return std::string(codes.front());
}

}  // namespace Language
