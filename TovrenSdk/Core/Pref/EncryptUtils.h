#pragma once
// The cipher of the preference records kept in the settings store: Triple DES (two-key form,
// ECB, PKCS#7) under the MD5 of a text key, as standard Base64. The output is exactly what
//
//     openssl enc -des-ede3 -K <hex of md5(key) followed by its first 8 bytes> -nosalt -base64 -A
//
// prints for the same text, so a stored value can be checked by hand.
//
// The key text is a setting, not part of the code: the environment variable TOVREN_PREF_KEY
// when it is set and not empty, else the build resource "tovren-pref-key". It is read once, on
// first use, and kept for the run, since every record and every settings key derived from it
// must agree.

#include <string>
#include <string_view>

namespace Tovren::Core::Pref {

class EncryptUtils {
public:
    static constexpr const char* KeyEnvironmentVariable = "TOVREN_PREF_KEY";
    static constexpr const char* KeyResource = "tovren-pref-key";

    static bool IsNullOrEmpty(const std::string* str) { return !str || str->empty(); }
    static bool IsNullOrEmpty(std::string_view str) { return str.empty(); }

    // Plain text (UTF-8) to Base64 cipher text under the key setting.
    static std::string Encrypt(std::string_view text);
    // Base64 cipher text back to plain text. Throws std::runtime_error on text that is not
    // Base64, does not decrypt under the key, or has bad padding.
    static std::string Decrypt(std::string_view cipher);

    // The same with an explicit key text (tools, and values written under another key).
    static std::string Encrypt(std::string_view text, std::string_view keyText);
    static std::string Decrypt(std::string_view cipher, std::string_view keyText);

    // Reads the key setting afresh (what the first use does). Throws std::runtime_error naming
    // both places when neither gives a key.
    static std::string LoadKey();

private:
    static const std::string& Key();
};

}  // namespace Tovren::Core::Pref
