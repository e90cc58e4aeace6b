/*
 * Keeps typed settings in three in-memory maps and moves them to and from one JSON file.
 * Construction loads the file at once, sorting what it finds into good entries and a list of
 * problems, and that outcome decides whether the run may save. Setters and deletes touch only the
 * maps and mark them changed; Flush is the step that writes. The static calls forward to the store
 * of whichever world is current, so they need a world to exist first.
 */
#include "platform/PlayerPrefs.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/JsonInput.h"
#include "platform/JsonNumbers.h"
#include "platform/TextEncoding.h"
#include "platform/World.h"

namespace {

// The store is two levels deep: sections, then values.
constexpr std::size_t kMaxDepth = 8;

// Looked up on each call rather than cached, so a change of current world also changes which store
// the static functions reach.
PlayerPrefs& Current() {
    World* world = World::current();
    if (!world)
        throw std::logic_error("PlayerPrefs used with no world");
    return world->prefs();
}

}  // namespace

// Load reads path_, which the initializer has already set by the time the body runs.
PlayerPrefs::PlayerPrefs(std::string path) : path_(std::move(path)) {
    Load();
}

void PlayerPrefs::Load() {
    FileUtil::ReadResult read = FileUtil::Read(path_);
    // A first run has no file: the maps stay empty, nothing counts as damage and saving stays
    // allowed.
    if (read.missing)
        return;
    if (!read.text) {
        // Whatever keeps us from reading it (another user's file, a folder in its place) may be
        // gone next time: the file stays where it is, untouched, and nothing is saved over it.
        damaged_ = savesBlocked_ = true;
        Debug::LogError("Settings file could not be read (" + read.Message() +
                        "); it is left as it was and settings are not saved this run");
        return;
    }
    // Converted before the emptiness check and the parse, so both work on UTF-8 text. An empty
    // result is treated like a missing file.
    const std::string text = TextEncoding::ToUtf8(std::move(*read.text));
    if (text.empty())
        return;

    std::vector<std::string> problems;
    // Stays null if the parse throws, which makes each section call below return without reading
    // anything.
    nlohmann::json doc;
    try {
        doc = JsonInput::Parse(text, kMaxDepth);
        if (!doc.is_object())
            problems.push_back(std::string("not a JSON object but ") + doc.type_name());
    } catch (const JsonInput::Error& e) {
        problems.push_back("not valid JSON: " + (e.path().empty() ? "" : e.path() + ": ") + e.what());
    }
    // A section that is missing holds nothing; one of the wrong kind, or an entry that does not
    // fit its section's type, is damage that costs only itself.
    auto section = [&](const char* name, const char* expected, auto&& readEntry) {
        if (!doc.is_object())
            return;
        auto it = doc.find(name);
        if (it == doc.end())
            return;
        if (!it->is_object()) {
            problems.push_back(std::string("section \"") + name + "\" is " + JsonInput::Brief(*it) +
                               ", not an object");
            return;
        }
        // One bad entry does not stop the loop. With {"ints":{"a":1,"b":"x"}}, a is stored as 1, b
        // adds one problem, and the floats and strings are still read.
        for (auto& [key, value] : it->items()) {
            if (!readEntry(key, value))
                problems.push_back(std::string("\"") + name + "\"." + JsonInput::Quoted(key) +
                                   " has the value " + JsonInput::Excerpt(value) + ", expected " + expected);
        }
    };
    section("ints", "a 32-bit integer", [&](const std::string& key, const nlohmann::json& value) {
        auto v = JsonNumbers::WholeInt32(value);
        if (v)
            ints_[key] = *v;
        return v.has_value();
    });
    section("floats", "a 32-bit float", [&](const std::string& key, const nlohmann::json& value) {
        auto v = JsonNumbers::Float32(value);
        if (v)
            floats_[key] = *v;
        return v.has_value();
    });
    section("strings", "a string", [&](const std::string& key, const nlohmann::json& value) {
        if (value.is_string())
            strings_[key] = value.get<std::string>();
        return value.is_string();
    });
    if (problems.empty())
        return;

    damaged_ = true;
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    auto backup = FileUtil::KeepCopyAside(path_, stamp);
    // Saving is allowed again only once a copy exists, since the next write replaces the damaged
    // file and the dropped entries with it. dirty_ is still false here, so the file is not
    // rewritten until something changes.
    savesBlocked_ = !backup;
    for (auto& problem : problems) Debug::LogError("Settings file " + path_ + ": " + problem);
    Debug::LogError("Settings file " + path_ + " is damaged; " +
                    (backup ? "kept as " + *backup + ", the good entries are used"
                            : "no copy could be kept, so it is left as it was and not saved over this run; "
                              "the good entries are used"));
}

bool PlayerPrefs::Has(const std::string& key) const {
    return ints_.count(key) || floats_.count(key) || strings_.count(key);
}

int PlayerPrefs::Int(const std::string& key, int defaultValue) const {
    auto it = ints_.find(key);
    return it == ints_.end() ? defaultValue : it->second;
}

float PlayerPrefs::Float(const std::string& key, float defaultValue) const {
    auto it = floats_.find(key);
    return it == floats_.end() ? defaultValue : it->second;
}

std::string PlayerPrefs::String(const std::string& key, const std::string& defaultValue) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? defaultValue : it->second;
}

// Erasing an absent key does nothing, so callers need not know which map holds it.
void PlayerPrefs::Forget(const std::string& key) {
    ints_.erase(key);
    floats_.erase(key);
    strings_.erase(key);
}

// After Set("a", 1) and then Set("a", 2.0f), Int("a", 0) gives 0, because the integer entry is
// gone. Setting an equal value still marks the store changed.
void PlayerPrefs::Set(const std::string& key, int value) {
    Forget(key);
    ints_[key] = value;
    dirty_ = true;
}
void PlayerPrefs::Set(const std::string& key, float value) {
    Forget(key);
    floats_[key] = value;
    dirty_ = true;
}
void PlayerPrefs::Set(const std::string& key, std::string value) {
    Forget(key);
    strings_[key] = std::move(value);
    dirty_ = true;
}

void PlayerPrefs::Delete(const std::string& key) {
    // Has must be asked before Forget empties the maps. Deleting an unknown key leaves dirty_
    // alone and causes no write.
    if (Has(key))
        dirty_ = true;
    Forget(key);
}

void PlayerPrefs::Clear() {
    if (!ints_.empty() || !floats_.empty() || !strings_.empty())
        dirty_ = true;
    ints_.clear();
    floats_.clear();
    strings_.clear();
}

bool PlayerPrefs::Flush() {
    // Comes before the blocked check, so a run that changes nothing reports success even when
    // saves are blocked.
    if (!dirty_)
        return true;
    if (savesBlocked_) {
        // Flush can be called many times in a run; the flag keeps this message to one.
        if (!blockLogged_)
            Debug::LogError("Settings not saved: " + path_ + " could not be used and is left as it was");
        blockLogged_ = true;
        return false;
    }
    nlohmann::json doc{{"ints", ints_}, {"floats", floats_}, {"strings", strings_}};
    std::string error = FileUtil::WriteAtomic(path_, doc.dump(1));
    // dirty_ stays set on failure, so the next Flush tries the write again.
    if (!error.empty()) {
        Debug::LogError("Could not save settings: " + error);
        return false;
    }
    dirty_ = false;
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    return Current().Int(key, defaultValue);
}
void PlayerPrefs::SetInt(const std::string& key, int value) {
    Current().Set(key, value);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    return Current().Float(key, defaultValue);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    Current().Set(key, value);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Current().String(key, defaultValue);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Current().Set(key, value);
}
bool PlayerPrefs::HasKey(const std::string& key) {
    return Current().Has(key);
}
void PlayerPrefs::DeleteKey(const std::string& key) {
    Current().Delete(key);
}
void PlayerPrefs::DeleteAll() {
    Current().Clear();
}
// The result of Flush is dropped here; a caller that must know whether the write worked has to
// call Flush on the store itself.
void PlayerPrefs::Save() {
    Current().Flush();
}
