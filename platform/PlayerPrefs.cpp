/*
 * Keeps typed settings in memory and stores them as a JSON file with one section per type. The
 * constructor loads the file; setters and deletes change only the map and mark it dirty, and
 * changes reach the disk when Flush or Save runs. The static functions forward to the current
 * world's store, so they throw std::logic_error when there is no world.
 */
#include "platform/PlayerPrefs.h"

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/World.h"

namespace {

PlayerPrefs& Current() {
    World* world = World::current();
    if (!world)
        throw std::logic_error("PlayerPrefs used with no world");
    return world->prefs();
}

}  // namespace

PlayerPrefs::PlayerPrefs(std::string path) : path_(std::move(path)) {
    Load();
}

void PlayerPrefs::Load() {
    auto text = FileUtil::ReadText(path_);
    // No text or empty text is not treated as damage: the store starts empty and the file is left
    // alone.
    if (!text || text->empty())
        return;
    try {
        auto doc = nlohmann::json::parse(*text);
        // at() throws for a missing section, so a file with ints and strings but no floats counts
        // as damaged as a whole. A key found in two sections keeps the later one's value.
        for (auto& [key, value] : doc.at("ints").items()) values_[key] = value.get<int>();
        for (auto& [key, value] : doc.at("floats").items()) values_[key] = value.get<float>();
        for (auto& [key, value] : doc.at("strings").items()) values_[key] = value.get<std::string>();
    } catch (const std::exception& e) {
        // Values read before the failure are dropped too, so settings are never half loaded.
        // Moving the file aside keeps a later Flush from writing over it.
        values_.clear();
        auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
        std::string backup = path_ + ".bad-" + std::to_string(stamp);
        std::error_code ec;
        std::filesystem::rename(path_, backup, ec);
        Debug::LogError("Settings file " + path_ + " is damaged (" + e.what() + "); kept as " + backup +
                        ", starting with empty settings");
    }
}

int PlayerPrefs::Int(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return defaultValue;
    // Types are not converted: after Set(key, 5), Float(key, 0.5f) returns 0.5, not 5.
    if (auto* v = std::get_if<int>(&it->second))
        return *v;
    return defaultValue;
}

float PlayerPrefs::Float(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return defaultValue;
    if (auto* v = std::get_if<float>(&it->second))
        return *v;
    return defaultValue;
}

std::string PlayerPrefs::String(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return defaultValue;
    if (auto* v = std::get_if<std::string>(&it->second))
        return *v;
    return defaultValue;
}

// Assigning replaces the stored type as well as the value, and marks the store dirty even when
// nothing differs.
void PlayerPrefs::Set(const std::string& key, int value) {
    values_[key] = value;
    dirty_ = true;
}
void PlayerPrefs::Set(const std::string& key, float value) {
    values_[key] = value;
    dirty_ = true;
}
void PlayerPrefs::Set(const std::string& key, std::string value) {
    values_[key] = std::move(value);
    dirty_ = true;
}

void PlayerPrefs::Delete(const std::string& key) {
    if (values_.erase(key))
        dirty_ = true;
}

void PlayerPrefs::Clear() {
    // Checked before the map is emptied; clearing an already empty store calls for no write.
    if (!values_.empty())
        dirty_ = true;
    values_.clear();
}

bool PlayerPrefs::Flush() {
    if (!dirty_)
        return true;
    // All three sections are written even when empty, because Load requires each of them.
    nlohmann::json doc{{"ints", nlohmann::json::object()},
                       {"floats", nlohmann::json::object()},
                       {"strings", nlohmann::json::object()}};
    for (auto& entry : values_) {
        const std::string& key = entry.first;
        std::visit(
            [&](auto& v) {
                using T = std::decay_t<decltype(v)>;
                // The section records the type: 1.0f saved under floats loads as a float again. A
                // further type in the variant would land in strings unless it gets its own branch
                // here and in Load.
                const char* section = std::is_same_v<T, int>     ? "ints"
                                      : std::is_same_v<T, float> ? "floats"
                                                                 : "strings";
                doc[section][key] = v;
            },
            entry.second);
    }
    std::string error = FileUtil::WriteAtomic(path_, doc.dump(1));
    if (!error.empty()) {
        Debug::LogError("Could not save settings: " + error);
        // dirty_ stays set after a failed write, so the next Flush tries again.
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
// Flush's result is dropped here, so a caller learns of a failed write only from the log.
void PlayerPrefs::Save() {
    Current().Flush();
}
