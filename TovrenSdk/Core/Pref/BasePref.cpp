/*
 * Moves a record's text between the settings store and its caller, encrypting on the way in and
 * decrypting on the way out. Text that fails to decrypt goes through MoveAside, and the caller
 * then sees the same empty result as for a record never stored.
 */
#include "TovrenSdk/Core/Pref/BasePref.h"

#include "platform/Debug.h"
#include "platform/PlayerPrefs.h"

namespace Tovren::Core::Pref::detail {

namespace {

// The first free key of "<key>.bak", "<key>.bak2", ...: an earlier backup is never overwritten.
std::string FreeBackupKey(const std::string& prefName) {
    std::string key = prefName + ".bak";
    // The first backup carries no number: with ".bak" and ".bak2" taken, the loop stops at
    // ".bak3".
    for (int n = 2; PlayerPrefs::HasKey(key); ++n) key = prefName + ".bak" + std::to_string(n);
    return key;
}

}  // namespace

void MoveAside(const std::string& prefName, const char* name, const std::string& reason) {
    const std::string stored = PlayerPrefs::GetString(prefName, "");
    const std::string backup = FreeBackupKey(prefName);
    // The copy is written before the original is deleted, so the stored text is under at least one
    // key at each step.
    PlayerPrefs::SetString(backup, stored);
    PlayerPrefs::DeleteKey(prefName);
    PlayerPrefs::Save();
    // The value itself stays out of the log: it holds the player's token.
    Debug::LogError(std::string("BasePref: stored ") + name + " cannot be read (" + reason +
                    "); kept under " + backup + ", starting from a fresh record");
}

std::optional<std::string> LoadStoredText(const std::string& prefName, const char* name) {
    const std::string stored = PlayerPrefs::GetString(prefName, "");
    // A missing key and an empty value look alike here, and neither makes a backup.
    if (stored.empty())
        return std::nullopt;
    try {
        return EncryptUtils::Decrypt(stored);
    } catch (const std::exception& e) {
        MoveAside(prefName, name, e.what());
        return std::nullopt;
    }
}

void Store(const std::string& prefName, const std::string& plainJson) {
    PlayerPrefs::SetString(prefName, EncryptUtils::Encrypt(plainJson));
    PlayerPrefs::Save();
}

}  // namespace Tovren::Core::Pref::detail
