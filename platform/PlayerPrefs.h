#pragma once
// The key-value settings store: integers, floats and strings under string keys. Kept in memory
// and persisted as one JSON file in the data folder, written atomically on Save(), on pause and
// on quit. A damaged file is moved aside and the store starts empty.

#include <map>
#include <string>
#include <variant>

class PlayerPrefs {
public:
    explicit PlayerPrefs(std::string path);

    // Static access to the current world's store, the way game code reaches it.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetFloat(const std::string& key, float value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();

    int Int(const std::string& key, int defaultValue) const;
    float Float(const std::string& key, float defaultValue) const;
    std::string String(const std::string& key, const std::string& defaultValue) const;
    void Set(const std::string& key, int value);
    void Set(const std::string& key, float value);
    void Set(const std::string& key, std::string value);
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    void Delete(const std::string& key);
    void Clear();
    // Writes the file if anything changed since the last write. False on an I/O error (logged).
    bool Flush();
    const std::string& path() const { return path_; }

private:
    void Load();

    using Value = std::variant<int, float, std::string>;
    std::string path_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};
