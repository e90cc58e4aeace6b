#pragma once
// A preference record: a singleton kept encrypted in the settings store under a settings key
// that is itself the encrypted name of the class's Pref. Loaded on the first read of Instance(),
// changed in memory, and made durable by Save() (which also flushes the store).
//
// A derived class T provides:
//     static constexpr Pref pref{"name"};
//     nlohmann::ordered_json ToJson() const;     // its properties in their fixed order
//     void FromJson(const nlohmann::json& j);    // sets the properties named in j
//
// A stored value that cannot be read back (not Base64, another key, bad padding, not a JSON
// object of the class) is not fatal: it is moved aside under a backup key, the error is logged,
// and a fresh record is used, so one damaged value does not lock the player out for good.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "TovrenSdk/Core/Pref/EncryptUtils.h"
#include "TovrenSdk/Core/Pref/Pref.h"
#include "platform/JsonInput.h"

namespace Tovren::Core::Pref {

namespace detail {

// The stored text of a record, decrypted; none when nothing is stored or the stored value was
// unreadable (and has been moved aside).
std::optional<std::string> LoadStoredText(const std::string& prefName, const char* name);
// What to do with a value that decrypted but did not read as the record.
void MoveAside(const std::string& prefName, const char* name, const std::string& reason);
void Store(const std::string& prefName, const std::string& plainJson);

template <class T>
concept HasPref = requires {
    { T::pref } -> std::convertible_to<const Pref&>;
};

}  // namespace detail

template <class T>
class BasePref {
public:
    virtual ~BasePref() = default;

    // Runs once on a record created because nothing (readable) was stored.
    virtual void Init() {}

    static T& Instance() {
        if (mInstance)
            return *mInstance;
        const auto& key = prefName();
        if (!key)
            throw std::logic_error("BasePref: a preference class needs a Pref with a name");
        auto record = std::make_unique<T>();
        bool isNew = true;
        if (auto text = detail::LoadStoredText(*key, Label())) {
            try {
                auto parsed = JsonInput::Parse(*text);
                if (!parsed.is_object())
                    throw std::invalid_argument("not a JSON object");
                record->FromJson(parsed);
                isNew = false;
            } catch (const std::exception& e) {
                detail::MoveAside(*key, Label(), e.what());
                record = std::make_unique<T>();
            }
        }
        mInstance = std::move(record);
        if (isNew)
            mInstance->Init();
        return *mInstance;
    }

    // Writes the loaded record (whichever instance this is called on) and flushes the store.
    void Save() {
        if (!mInstance)
            return;
        const auto& key = prefName();
        if (!key)
            throw std::logic_error("BasePref: a preference class needs a Pref with a name");
        detail::Store(*key, mInstance->ToJson().dump());
    }

    // The settings key: the cipher text of the Pref name; none without a Pref.
    static const std::optional<std::string>& prefName() {
        static const std::optional<std::string> name = []() -> std::optional<std::string> {
            if constexpr (detail::HasPref<T>) {
                if (T::pref.Name && *T::pref.Name)
                    return EncryptUtils::Encrypt(T::pref.Name);
            }
            return std::nullopt;
        }();
        return name;
    }

    static bool IsLoaded() { return mInstance != nullptr; }
    // Forgets the loaded record, so the next read loads again (a new run in tests and tools).
    static void Unload() { mInstance.reset(); }

private:
    static const char* Label() {
        if constexpr (detail::HasPref<T>)
            return T::pref.Name;
        else
            return "a preference";
    }

    static inline std::unique_ptr<T> mInstance;
};

}  // namespace Tovren::Core::Pref
