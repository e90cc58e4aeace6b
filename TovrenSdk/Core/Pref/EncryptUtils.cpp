#include "TovrenSdk/Core/Pref/EncryptUtils.h"

#include <cstdlib>
#include <stdexcept>

#include "TovrenSdk/TextValues.h"
#include "platform/Resources.h"
#include "platform/crypto/Crypto.h"

namespace Tovren::Core::Pref {

namespace {
// Derived anew on every call: the cost is one MD5, and nothing secret stays in memory beyond
// the key text itself.
Crypto::TripleDesKey CipherKey(std::string_view keyText) {
    return Crypto::TwoKeyTripleDes(Crypto::Md5(keyText));
}
}  // namespace

std::string EncryptUtils::LoadKey() {
    // The setting first, so that a build can keep its key out of the packaged resources.
    if (const char* env = std::getenv(KeyEnvironmentVariable); env && *env)
        return env;
    if (auto text = Resources::LoadText(KeyResource)) {
        std::string key(TextValues::Trim(*text));
        if (!key.empty())
            return key;
    }
    throw std::runtime_error(std::string("EncryptUtils: no preference key: set ") + KeyEnvironmentVariable +
                             " or provide the resource " + Resources::ResourcesDir() + "/" + KeyResource +
                             ".txt");
}

const std::string& EncryptUtils::Key() {
    static const std::string key = LoadKey();
    return key;
}

std::string EncryptUtils::Encrypt(std::string_view text) {
    return Encrypt(text, Key());
}

std::string EncryptUtils::Decrypt(std::string_view cipher) {
    return Decrypt(cipher, Key());
}

std::string EncryptUtils::Encrypt(std::string_view text, std::string_view keyText) {
    return Crypto::EncryptToBase64(CipherKey(keyText), text);
}

std::string EncryptUtils::Decrypt(std::string_view cipher, std::string_view keyText) {
    auto plain = Crypto::DecryptFromBase64(CipherKey(keyText), cipher);
    if (!plain)
        throw std::runtime_error("EncryptUtils: cannot decrypt: " + plain.error());
    return *std::move(plain);
}

}  // namespace Tovren::Core::Pref
