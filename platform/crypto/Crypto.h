#pragma once
// The few cryptographic primitives the SDK needs to keep its preference records on the device:
// MD5, Triple DES in ECB mode with PKCS#7 padding, and standard Base64. All of it sits on
// OpenSSL 3's EVP interface. Anything that reads outside input (cipher text, Base64 text)
// answers with a CryptoResult carrying what went wrong instead of throwing, because a damaged
// stored value is an ordinary event the caller has to handle.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A value or the reason there is none. Kept deliberately small: `if (r) use(*r); else log(r.error())`.
template <class T>
class CryptoResult {
public:
    CryptoResult(T value) : state_(std::move(value)) {}
    static CryptoResult Failure(std::string message) { return CryptoResult(Error{std::move(message)}); }

    bool has_value() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const& { return std::get<T>(state_); }
    T&& operator*() && { return std::get<T>(std::move(state_)); }
    const T* operator->() const { return &std::get<T>(state_); }
    // Empty when there is a value.
    const std::string& error() const {
        static const std::string none;
        return has_value() ? none : std::get<Error>(state_).message;
    }

private:
    struct Error {
        std::string message;
    };
    explicit CryptoResult(Error e) : state_(std::move(e)) {}
    std::variant<T, Error> state_;
};

class Crypto {
public:
    static constexpr std::size_t Md5Size = 16;
    static constexpr std::size_t TripleDesKeySize = 24;
    static constexpr std::size_t TripleDesBlockSize = 8;

    using Md5Digest = std::array<std::uint8_t, Md5Size>;
    using TripleDesKey = std::array<std::uint8_t, TripleDesKeySize>;

    static Md5Digest Md5(std::span<const std::uint8_t> data);
    static Md5Digest Md5(std::string_view text);

    // The two-key form of Triple DES: K1 = digest[0..8), K2 = digest[8..16), K3 = K1. OpenSSL's
    // three-key cipher with this layout is what `openssl enc -des-ede3 -K <hex of K1|K2|K1>` uses.
    static TripleDesKey TwoKeyTripleDes(const Md5Digest& digest);

    // ECB, no IV, PKCS#7 on 8-byte blocks: the output is always 1..8 bytes longer than the input.
    static Bytes TripleDesEcbEncrypt(const TripleDesKey& key, std::span<const std::uint8_t> plain);
    // Fails on a length that is not a positive multiple of the block size and on bad padding.
    static CryptoResult<Bytes> TripleDesEcbDecrypt(const TripleDesKey& key,
                                                   std::span<const std::uint8_t> cipher);

    // The stored-text form used for preference values: Triple DES ECB of the text's bytes (UTF-8
    // as given), as Base64. The same as `openssl enc -des-ede3 -K <hex> -nosalt -base64 -A`.
    static std::string EncryptToBase64(const TripleDesKey& key, std::string_view text);
    // The reverse; fails on bad Base64, a bad length or bad padding. The bytes come back as they
    // were encrypted, with no UTF-8 check.
    static CryptoResult<std::string> DecryptFromBase64(const TripleDesKey& key, std::string_view base64);

    // RFC 4648 alphabet ("+", "/"), "=" padding, no line breaks.
    static std::string Base64Encode(std::span<const std::uint8_t> data);
    // Strict: no white space, padding only at the end, length a multiple of four, unused bits zero.
    static CryptoResult<Bytes> Base64Decode(std::string_view text);

    static std::span<const std::uint8_t> AsBytes(std::string_view text) {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
    static std::string ToString(std::span<const std::uint8_t> data) {
        return {reinterpret_cast<const char*>(data.data()), data.size()};
    }
};
