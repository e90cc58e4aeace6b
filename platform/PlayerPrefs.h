#pragma once
// The key-value settings store: integers, floats and strings under string keys. Kept in memory
// and persisted as one JSON file in the data folder ({"ints":{..},"floats":{..},"strings":{..}}),
// written atomically on Save(), on pause and on quit.
//
// The file holds the player's level and the SDK's identity, so a load never costs more than the
// damage it finds. An entry of the wrong type or outside its type's range (an int of 3000000000,
// a float of 1e300) is dropped, logged and the file copied aside; every good entry is kept. Each
// section is read on its own: a key read as an int reads the "ints" section whatever the others
// hold. A file that cannot be read at all, or a damaged one that could not be copied aside, is
// left as it is and never saved over for the rest of the run.

#include <map>
#include <string>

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
    // A key holds one value: setting it under one type removes it from the others.
    void Set(const std::string& key, int value);
    void Set(const std::string& key, float value);
    void Set(const std::string& key, std::string value);
    bool Has(const std::string& key) const;
    void Delete(const std::string& key);
    void Clear();
    // Writes the file if anything changed since the last write. False on an I/O error (logged)
    // and while the file must not be saved over.
    bool Flush();
    const std::string& path() const { return path_; }

    // What the load found: the file could not be used whole (some entries or all were lost).
    bool damaged() const { return damaged_; }
    // The file is left as it was for this run: unreadable, or damaged with no copy kept.
    bool savesBlocked() const { return savesBlocked_; }

private:
    void Load();
    void Forget(const std::string& key);

    std::string path_;
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
    std::map<std::string, std::string> strings_;
    bool dirty_ = false;
    bool damaged_ = false;
    bool savesBlocked_ = false;
    bool blockLogged_ = false;
};
