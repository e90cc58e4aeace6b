/*
 * Holds the English table and the current language's table in one shared state, and answers
 * lookups from the current one first, then English. Use and SetFolder mark the state stale; Load,
 * run by Use and by each Find, rereads the tables when they are stale or the folder has changed.
 * Locale names become shipped codes through Choose and FromLocales, which touch no shared state.
 */
#include "platform/Strings.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/World.h"

namespace Strings {

namespace {

// The spelling counts: Use compares codes exactly, and the table's file name is the code plus
// ".json".
constexpr std::array<std::string_view, 10> kCodes = {"en", "es", "pt-BR", "fr", "de",
                                                     "ru", "tr", "ja",    "ko", "zh-Hans"};
// A table is a few kilobytes; anything far past that is not one.
constexpr std::size_t kMaxTableBytes = 1u << 20;

using Table = std::map<std::string, std::string, std::less<>>;

// FolderNow and Load take this state with the mutex already held by the caller. The mutex is not
// recursive, so they must not lock it again.
struct State {
    std::mutex mutex;
    std::string folderSet;  // as SetFolder gave it
    std::string folder;     // what the tables were read from
    bool loaded = false;
    std::string code{kEnglish};
    Table english, current;
    int revision = 0;
};

State& S() {
    static State s;
    return s;
}

std::string FolderNow(const State& s) {
    if (!s.folderSet.empty())
        return s.folderSet;
    World* world = World::current();
    std::string assets = world && !world->options().assetsDir.empty() ? world->options().assetsDir
                                                                      : std::string(TH_DEFAULT_ASSETS_DIR);
    return FileUtil::Join(assets, "strings");
}

// The table's texts; what could not be used is said in `problem` (empty when it read whole).
Table Read(const std::string& path, std::string& problem) {
    Table table;
    FileUtil::ReadResult read = FileUtil::Read(path, kMaxTableBytes);
    if (!read.text) {
        problem = read.missing ? path + ": no such table" : read.Message();
        return table;
    }
    try {
        nlohmann::json doc = JsonInput::Parse(*read.text, 4);
        if (!doc.is_object()) {
            problem = path + ": not an object of texts";
            return table;
        }
        // Entries that are not strings are skipped and counted, while the good ones stay usable.
        int bad = 0;
        for (auto& [key, value] : doc.items()) {
            if (value.is_string())
                table.emplace(key, value.get<std::string>());
            else
                ++bad;
        }
        if (bad)
            problem = path + ": " + std::to_string(bad) + " entries are not texts";
    } catch (const JsonInput::Error& e) {
        // Parsing fails before the first entry is added, so a damaged file gives an empty table
        // and each of its keys falls back.
        problem = path + ": " + e.what();
    }
    return table;
}

void Load(State& s) {
    std::string folder = FolderNow(s);
    // The folder is worked out anew on each call, so a world with other assets becoming current
    // triggers a reread by itself.
    if (s.loaded && folder == s.folder)
        return;
    s.folder = folder;
    // Set before reading, so that a missing or damaged table is logged once and not retried on
    // each lookup.
    s.loaded = true;
    std::string problem;
    s.english = Read(FileUtil::Join(folder, "en.json"), problem);
    if (!problem.empty())
        Debug::LogError("Strings: " + problem);
    s.current.clear();
    // With English chosen, `current` stays empty and lookups fall through to `english`.
    if (s.code == kEnglish)
        return;
    problem.clear();
    std::string path = FileUtil::Join(folder, s.code + ".json");
    s.current = Read(path, problem);
    int lacking = 0;
    std::string first;
    for (const auto& [key, _] : s.english)
        if (!s.current.count(key) && lacking++ == 0)
            first = key;
    if (!problem.empty())
        Debug::LogWarning("Strings: " + problem + "; English is shown for the " + std::to_string(lacking) +
                          " texts it lacks");
    else if (lacking)
        Debug::LogWarning("Strings: " + path + " lacks " + std::to_string(lacking) + " texts (first \"" +
                          first + "\"); English is shown for them");
}

}  // namespace

std::span<const std::string_view> Codes() {
    return kCodes;
}

std::string Choose(std::string_view locale) {
    // "de_DE.UTF-8@euro" -> language "de", region "DE".
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::string lang, region;
    // Only the first separator cuts, so the region may hold script and country together:
    // "zh-Hant-TW" gives "zh" and "hant-tw", which is why a prefix test follows below.
    size_t cut = locale.find_first_of("-_");
    for (char c : locale.substr(0, cut))
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (cut != std::string_view::npos)
        for (char c : locale.substr(cut + 1))
            region += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lang == "pt")
        return "pt-BR";
    if (lang == "zh") {
        // Traditional script is not shipped: Taiwan, Hong Kong and Macau readers get English
        // rather than a script they do not use.
        if (region == "hant" || region == "tw" || region == "hk" || region == "mo" ||
            region.rfind("hant", 0) == 0)
            return "";
        return "zh-Hans";
    }
    // `lang` is lower case without a region, so "pt-BR" and "zh-Hans" could never match here; both
    // were settled above.
    for (std::string_view code : kCodes)
        if (code == lang)
            return lang;
    return "";
}

std::string FromLocales(const std::vector<std::string>& preferred) {
    // Locales that fit nothing are passed over: "nl" then "fr_CA" gives "fr".
    for (const std::string& locale : preferred)
        if (std::string code = Choose(locale); !code.empty())
            return code;
    return std::string(kEnglish);
}

std::vector<std::string> EnvironmentLocales() {
    std::vector<std::string> out;
    auto add = [&out](std::string_view v) {
        if (!v.empty() && v != "C" && v.rfind("C.", 0) != 0 && v != "POSIX")
            out.emplace_back(v);
    };
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest(list);
        // Empty entries are dropped by `add`, so "fr::de" gives "fr" and "de".
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            add(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) {
            add(v);
            // The first variable that is set and not empty decides alone, even when `add` rejects
            // it: LC_ALL=C hides a LANG of de_DE.
            break;
        }
    return out;
}

bool Use(std::string_view code) {
    bool known = false;
    for (std::string_view c : kCodes) known = known || c == code;
    if (!known)
        Debug::LogWarning("Strings: no language " + JsonInput::Quoted(code, 20) + "; English is shown");
    State& s = S();
    std::lock_guard lock(s.mutex);
    std::string next(known ? code : kEnglish);
    // Choosing the same code again leaves the revision alone, so labels are not rewritten for
    // nothing. An unknown code still passes through here and switches to English.
    if (next != s.code) {
        s.code = next;
        s.loaded = false;
        ++s.revision;
    }
    // Reading now puts the log lines about gaps at the switch, not at the first lookup.
    Load(s);
    return known;
}

const std::string& Current() {
    return S().code;
}

int Revision() {
    return S().revision;
}

std::optional<std::string> Find(std::string_view key) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    Load(s);
    // A key whose text is empty counts as found and does not fall back. The text is returned as a
    // copy, so it outlives a later reload.
    if (auto it = s.current.find(key); it != s.current.end())
        return it->second;
    if (auto it = s.english.find(key); it != s.english.end())
        return it->second;
    return std::nullopt;
}

std::string Get(std::string_view key) {
    return Find(key).value_or(std::string(key));
}

std::string Get(std::string_view key, const std::vector<std::string>& values) {
    std::string text = Get(key);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        // Accepts one or two characters between the braces, so "{}" stays as written and stoul
        // gets at most two digits.
        if (close != std::string::npos && close > i + 1 && close - i <= 3) {
            std::string_view digits(text.data() + i + 1, close - i - 1);
            bool number = true;
            for (char c : digits) number = number && std::isdigit(static_cast<unsigned char>(c));
            // Anything but digits gets an index out of range and is copied literally, as is "{2}"
            // when only two values were passed.
            size_t index = number ? std::stoul(std::string(digits)) : values.size();
            if (index < values.size()) {
                out += values[index];
                // Resumes after the brace. Inserted values go straight to `out` and are not
                // scanned, so a value holding "{0}" stays as it is.
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void SetFolder(std::string folder) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.folderSet = std::move(folder);
    // Nothing is read here; the next Find or Use does it. The revision rises even for the same
    // folder, since the files may have changed.
    s.loaded = false;
    ++s.revision;
}

}  // namespace Strings
