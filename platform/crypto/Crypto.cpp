/*
 * Hashes, encrypts and encodes bytes through one of two back ends picked at compile time:
 * OpenSSL's EVP calls or PortableCrypto. Text goes through Triple DES and then Base64 on its way
 * out; the way back runs the reverse steps, and the first one to fail ends it with its message.
 * Key layout and Base64 are common to both builds. Nothing is kept between calls: each OpenSSL
 * operation fetches its algorithm again.
 */
#include "platform/crypto/Crypto.h"

#include <memory>
#include <stdexcept>

// Builds without OpenSSL (the browser build) use the plain C++ ciphers, which give the same
// bytes; the native build checks that they do.
#ifdef TH_PORTABLE_CRYPTO
#include "platform/crypto/PortableCrypto.h"
#else
#include <openssl/err.h>
#include <openssl/evp.h>
#endif

namespace {

#ifndef TH_PORTABLE_CRYPTO

// Lets unique_ptr give the fetched digest back through OpenSSL's own free function on each way
// out, including when Fail throws.
struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct CipherDeleter {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// Failures here are faults of the library set-up (a missing provider), never of the input, so
// they are exceptions rather than results.
[[noreturn]] void Fail(const char* what) {
    char buffer[256] = {};
    // ERR_get_error takes the oldest entry off OpenSSL's queue, so the message names the first
    // cause recorded there.
    ERR_error_string_n(ERR_get_error(), buffer, sizeof buffer);
    throw std::runtime_error(std::string(what) + ": " + buffer);
}

std::unique_ptr<EVP_CIPHER, CipherDeleter> FetchTripleDes() {
    std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(EVP_CIPHER_fetch(nullptr, "DES-EDE3-ECB", nullptr));
    if (!cipher) {
        Fail("DES-EDE3-ECB unavailable");
    }
    return cipher;
}

// Returns a context ready for one message in one direction. The fetched cipher is released on
// return, which is fine because the context took its own reference during initialisation. ECB has
// no IV, hence the null argument after the key.
CipherCtx NewContext(const Crypto::TripleDesKey& key, bool encrypt) {
    auto cipher = FetchTripleDes();
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        EVP_CipherInit_ex2(ctx.get(), cipher.get(), key.data(), nullptr, encrypt ? 1 : 0, nullptr) != 1) {
        Fail("Triple DES initialisation failed");
    }
    // PKCS#7 is OpenSSL's default padding; set it anyway so the contract does not hang on a default.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    return ctx;
}

#endif

// The position of a character is its six-bit value; Sextet must stay the exact inverse.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps 'B' to 1, 'b' to 27 and '0' to 52. '=' has no value either and gives -1, which is how
// Base64Decode refuses padding in the wrong place.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

#ifdef TH_PORTABLE_CRYPTO
Crypto::Md5Digest Crypto::Md5(std::span<const std::uint8_t> data) {
    return PortableCrypto::Md5(data);
}
#else
Crypto::Md5Digest Crypto::Md5(std::span<const std::uint8_t> data) {
    std::unique_ptr<EVP_MD, MdDeleter> md(EVP_MD_fetch(nullptr, "MD5", nullptr));
    if (!md) {
        Fail("MD5 unavailable");
    }
    Md5Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, md.get(), nullptr) != 1 ||
        size != Md5Size) {
        Fail("MD5 failed");
    }
    return digest;
}
#endif

Crypto::Md5Digest Crypto::Md5(std::string_view text) {
    return Md5(AsBytes(text));
}

Crypto::TripleDesKey Crypto::TwoKeyTripleDes(const Md5Digest& digest) {
    // The digest fills bytes 0 to 15 and its first eight bytes are repeated at 16 to 23, which
    // completes the 24 bytes both back ends expect.
    TripleDesKey key{};
    std::copy(digest.begin(), digest.end(), key.begin());
    std::copy(digest.begin(), digest.begin() + 8, key.begin() + 16);
    return key;
}

#ifdef TH_PORTABLE_CRYPTO
Bytes Crypto::TripleDesEcbEncrypt(const TripleDesKey& key, std::span<const std::uint8_t> plain) {
    return PortableCrypto::TripleDesEcbEncrypt(key, plain);
}

CryptoResult<Bytes> Crypto::TripleDesEcbDecrypt(const TripleDesKey& key,
                                                std::span<const std::uint8_t> cipher) {
    return PortableCrypto::TripleDesEcbDecrypt(key, cipher);
}
#else
Bytes Crypto::TripleDesEcbEncrypt(const TripleDesKey& key, std::span<const std::uint8_t> plain) {
    auto ctx = NewContext(key, true);
    // The spare block leaves room for the padding: 13 bytes of text become 16, and 16 become 24.
    // The buffer is cut to the real length at the end.
    Bytes out(plain.size() + TripleDesBlockSize);
    int written = 0;
    int last = 0;
    // The update call writes the whole blocks it has; the final call adds the padding and must
    // write right behind them, at offset written.
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, plain.data(), static_cast<int>(plain.size())) !=
            1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        Fail("Triple DES encryption failed");
    }
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

CryptoResult<Bytes> Crypto::TripleDesEcbDecrypt(const TripleDesKey& key,
                                                std::span<const std::uint8_t> cipher) {
    // Empty input is refused too, because even an empty text encrypts to one full block of
    // padding.
    if (cipher.empty() || cipher.size() % TripleDesBlockSize != 0) {
        return CryptoResult<Bytes>::Failure("cipher text of " + std::to_string(cipher.size()) +
                                            " bytes is not a whole number of 8-byte blocks");
    }
    auto ctx = NewContext(key, false);
    Bytes out(cipher.size() + TripleDesBlockSize);
    int written = 0;
    int last = 0;
    // With padding on, OpenSSL holds back the last block until the final call: 16 bytes of input
    // give 8 here and 0 to 7 more from the final call. A failure at this point is therefore not
    // about padding, and throws.
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, cipher.data(), static_cast<int>(cipher.size())) !=
        1) {
        Fail("Triple DES decryption failed");
    }
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        // A wrong key or a damaged value shows up as a bad final block; drop OpenSSL's queued
        // error so it cannot be blamed on some later unrelated call.
        ERR_clear_error();
        return CryptoResult<Bytes>::Failure("bad padding (wrong key or damaged cipher text)");
    }
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}
#endif

std::string Crypto::Base64Encode(std::span<const std::uint8_t> data) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // Packs three bytes into 24 bits and reads them back six at a time from the top. "Man" is
        // 0x4D616E, which splits into 19, 22, 5, 46 and gives "TWFu".
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        // One or two bytes are left over. The missing low bits are zero, as Base64Decode demands,
        // and '=' stands for each missing byte: "M" alone gives "TQ==".
        const std::uint32_t v = (data[i] << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

CryptoResult<Bytes> Crypto::Base64Decode(std::string_view text) {
    using R = CryptoResult<Bytes>;
    // Empty text passes this test, skips the loop and decodes to no bytes.
    if (text.size() % 4 != 0) {
        return R::Failure("Base64 text of " + std::to_string(text.size()) +
                          " characters is not a multiple of 4");
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool lastQuad = i + 4 == text.size();
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const std::size_t pos = i + j;
            const char c = text[pos];
            // A padding character counts as six zero bits, so the real ones before it end up in
            // their usual places in v.
            if (lastQuad && pos >= text.size() - padding) {
                v <<= 6;
                continue;
            }
            const int s = Sextet(c);
            if (s < 0) {
                return R::Failure("invalid Base64 character at offset " + std::to_string(pos));
            }
            v = (v << 6) | static_cast<std::uint32_t>(s);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        // Two padding characters leave one byte in the last group, one leaves two: the second byte
        // is dropped only for "==", the third for either form.
        if (!lastQuad || padding < 2)
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (!lastQuad || padding < 1)
            out.push_back(static_cast<std::uint8_t>(v));
        // Bits that the padding leaves unused must be zero, otherwise two texts decode alike.
        if (lastQuad && ((padding == 1 && (v & 0xFF) != 0) || (padding == 2 && (v & 0xFFFF) != 0))) {
            // "TWE=" decodes to "Ma", but "TWF=" leaves 0x40 in the lowest byte of v and is
            // refused.
            return R::Failure("Base64 text has non-zero bits before its padding");
        }
    }
    return out;
}

std::string Crypto::EncryptToBase64(const TripleDesKey& key, std::string_view text) {
    return Base64Encode(TripleDesEcbEncrypt(key, AsBytes(text)));
}

CryptoResult<std::string> Crypto::DecryptFromBase64(const TripleDesKey& key, std::string_view base64) {
    auto raw = Base64Decode(base64);
    // The message is wrapped again because the byte result and the string result are different
    // types.
    if (!raw) {
        return CryptoResult<std::string>::Failure(raw.error());
    }
    auto plain = TripleDesEcbDecrypt(key, *raw);
    if (!plain) {
        return CryptoResult<std::string>::Failure(plain.error());
    }
    return ToString(*plain);
}
