// An encrypted preference value as it is stored (Base64 of Triple-DES). Decrypting any text
// answers a result, never throws, and what was encrypted decrypts back.
#include "fuzz/FuzzTarget.h"
#include "platform/crypto/Crypto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    static const Crypto::TripleDesKey key = Crypto::TwoKeyTripleDes(Crypto::Md5("fuzzing key"));
    std::string_view text = fuzz::Text(data, size);
    auto plain = Crypto::DecryptFromBase64(key, text);
    (void)plain;
    auto bytes = Crypto::Base64Decode(text);
    (void)bytes;
    auto back = Crypto::DecryptFromBase64(key, Crypto::EncryptToBase64(key, text));
    fuzz::Require(back && *back == text, "an encrypted value decrypts back");
    return 0;
}
