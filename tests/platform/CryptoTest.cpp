#include "platform/crypto/Crypto.h"
#include "platform/crypto/PortableCrypto.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Every cipher text below was produced once with the OpenSSL command line and pasted here:
//   printf '%s' "$KEYTEXT" | openssl dgst -md5            -> 0e9998270e1a5f18439ad37c37926db2
//   printf '%s' "$TEXT" | openssl enc -des-ede3 -nosalt -base64 -A
//       -K 0e9998270e1a5f18439ad37c37926db20e9998270e1a5f18     (one command line)
// (`openssl enc -des-ede-ecb -K 0e99...6db2`, the two-key cipher proper, gives the same bytes.)
constexpr const char* kKeyText = "k7Qm2Xa9Lp4Rt8Vw3Zc6";

Crypto::TripleDesKey TestKey() {
    return Crypto::TwoKeyTripleDes(Crypto::Md5(kKeyText));
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string EncryptText(const std::string& text) {
    return Crypto::EncryptToBase64(TestKey(), text);
}

CryptoResult<std::string> DecryptText(const std::string& base64) {
    return Crypto::DecryptFromBase64(TestKey(), base64);
}

}  // namespace

TEST(Crypto, Md5AndTheTwoKeyLayoutMatchTheCommandLine) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const std::vector<Case> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {kKeyText, "0e9998270e1a5f18439ad37c37926db2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(Crypto::Md5(c.text)), c.digest) << c.text;
    }
    EXPECT_EQ(Hex(TestKey()), "0e9998270e1a5f18439ad37c37926db20e9998270e1a5f18");
}

TEST(Crypto, TripleDesEcbMatchesOpensslAtEveryEdgeLength) {
    struct Case {
        std::string plain;
        const char* base64;
    };
    const std::vector<Case> cases = {
        {"", "+2IEGkAir+g="},
        {"abcdefg", "Q2cxzwIZSjU="},
        {"abcdefgh", "oii2aQBMVIX7YgQaQCKv6A=="},
        {"abcdefghi", "oii2aQBMVIVtRRfeMVLgqg=="},
        {"0123456789abcdef", "Xw/Zpr96nP9St/IHgOxTXPtiBBpAIq/o"},
        {"remote_pref", "LUiWeBsxwuvnKrokOCY2MA=="},
        {"H\xC3\xA9llo w\xC3\xB6rld \xE2\x80\x94 \xE5\xA1\x94\xE3\x81\xAE\xE8\x8B\xB1\xE9\x9B\x84 "
         "\xF0\x9F\x8F\xB0",
         "kxLz0DjwsZcRoSx16/YnmFUCDLPVGyYxZ8jesqCYyynPZeBXTvnPLA=="},
        {R"({"AccessToken":null,"LaunchCount":1,"UserInfo":null,"RemoteConfigId":0})",
         "8sF94KViiV3sdGCM0LaoRusDLtMsRkDy2PSWORRVMHoUzHrtYeOkaELqeiqNnvAFRmsqhTAHrP/IJMZIzzKmoDPn9RK8F4te"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        const std::string encrypted = EncryptText(c.plain);
        EXPECT_EQ(encrypted, c.base64);
        // Padding always adds 1..8 bytes, so the Base64 length follows from the input length.
        const std::size_t cipherBytes = 8 * (c.plain.size() / 8 + 1);
        EXPECT_EQ(encrypted.size(), 4 * ((cipherBytes + 2) / 3));
        // Same input, same output: nothing random goes into ECB.
        EXPECT_EQ(EncryptText(c.plain), encrypted);
        auto decrypted = DecryptText(c.base64);
        ASSERT_TRUE(decrypted) << decrypted.error();
        EXPECT_EQ(*decrypted, c.plain);
    }
}

TEST(Crypto, Base64FollowsRfc4648AndRejectsMalformedText) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\x00\x3F", 4), "//4APw=="},
    };
    for (const auto& [plain, text] : vectors) {
        EXPECT_EQ(Crypto::Base64Encode(Crypto::AsBytes(plain)), text);
        auto decoded = Crypto::Base64Decode(text);
        ASSERT_TRUE(decoded) << text << ": " << decoded.error();
        EXPECT_EQ(Crypto::ToString(*decoded), plain);
    }
    const std::vector<std::string> malformed = {
        "Zg",          // not a multiple of four
        "Zg=",         // ditto
        "Zm9v!A==",    // outside the alphabet
        "Zm 9v",       // white space
        "Zm9v\nYg==",  // a line break
        "Z===",        // too much padding
        "====",        // nothing but padding
        "Zg==Zm8=",    // padding in the middle
        "Zm9vYg=a",    // data after padding
        "Zh==",        // non-zero bits under the padding
        "Zm9=",        // ditto, one pad character
        "-_8A",        // the URL-safe alphabet is a different encoding
    };
    for (const auto& text : malformed) {
        auto decoded = Crypto::Base64Decode(text);
        EXPECT_FALSE(decoded) << '"' << text << "\" was accepted";
        EXPECT_FALSE(decoded.error().empty()) << text;
    }
}

TEST(Crypto, DecryptReportsDamagedCipherTextInsteadOfReturningGarbage) {
    const auto key = TestKey();
    // A cipher text whose last block decrypts to chosen bytes: encrypt a padded block ourselves
    // and drop the padding block OpenSSL added after it.
    auto lastBlockDecryptsTo = [&](const std::string& block) {
        Bytes cipher = Crypto::TripleDesEcbEncrypt(key, Crypto::AsBytes(block));
        cipher.resize(8);
        return cipher;
    };
    struct Case {
        const char* what;
        Bytes cipher;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"short block", Bytes(7, 0x41)},
        {"ragged length", Bytes(12, 0x41)},
        {"pad byte zero", lastBlockDecryptsTo(std::string("1234567\0", 8))},
        {"pad byte above the block size", lastBlockDecryptsTo("1234567\x09")},
        {"pad bytes that disagree", lastBlockDecryptsTo("123456\x01\x02")},
    };
    for (const auto& c : cases) {
        auto plain = Crypto::TripleDesEcbDecrypt(key, c.cipher);
        EXPECT_FALSE(plain) << c.what;
        EXPECT_FALSE(plain.error().empty()) << c.what;
    }
    // The same chosen-block trick with a valid pad proves the rejections above are about padding.
    auto good = Crypto::TripleDesEcbDecrypt(key, lastBlockDecryptsTo("12345\x03\x03\x03"));
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(Crypto::ToString(*good), "12345");

    // A value written under another key is refused rather than decoded into noise.
    const auto otherKey = Crypto::TwoKeyTripleDes(Crypto::Md5("another key text 123"));
    const Bytes foreign = Crypto::TripleDesEcbEncrypt(otherKey, Crypto::AsBytes("remote_pref"));
    EXPECT_FALSE(Crypto::TripleDesEcbDecrypt(key, foreign));

    // The text form reports each layer's fault.
    for (const std::string& stored :
         std::vector<std::string>{"not base64!", "QUJD", "", Crypto::Base64Encode(foreign)}) {
        auto text = DecryptText(stored);
        EXPECT_FALSE(text) << '"' << stored << '"';
        EXPECT_FALSE(text.error().empty()) << stored;
    }
}

// The browser build has no OpenSSL and runs the plain C++ ciphers instead: they must give the
// very bytes OpenSSL gives, at every length around the block and MD5 padding edges, with any key,
// and refuse what OpenSSL refuses.
TEST(Crypto, PortableCiphersGiveOpensslsBytes) {
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    for (std::size_t n = 0; n <= 200; ++n) {
        Bytes data(n);
        for (auto& b : data) b = next();
        Crypto::TripleDesKey key{};
        for (auto& b : key) b = next();
        ASSERT_EQ(Hex(PortableCrypto::Md5(data)), Hex(Crypto::Md5(data))) << n << " bytes";
        Bytes cipher = Crypto::TripleDesEcbEncrypt(key, data);
        ASSERT_EQ(Hex(PortableCrypto::TripleDesEcbEncrypt(key, data)), Hex(cipher)) << n << " bytes";
        auto back = PortableCrypto::TripleDesEcbDecrypt(key, cipher);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, data);
        // A damaged last block: both refuse it or both read the same bytes out of it.
        cipher.back() ^= 0x5a;
        auto portable = PortableCrypto::TripleDesEcbDecrypt(key, cipher);
        auto openssl = Crypto::TripleDesEcbDecrypt(key, cipher);
        ASSERT_EQ(portable.has_value(), openssl.has_value()) << n << " bytes";
        if (portable) {
            EXPECT_EQ(*portable, *openssl);
        }
    }
    EXPECT_FALSE(PortableCrypto::TripleDesEcbDecrypt(TestKey(), Bytes(7)));
    EXPECT_FALSE(PortableCrypto::TripleDesEcbDecrypt(TestKey(), Bytes()));
    // The two-key form the preference records use, through the whole stored-text path.
    std::string text = "{\"AccessToken\":null,\"LaunchCount\":1,\"UserInfo\":null,\"RemoteConfigId\":0}";
    EXPECT_EQ(Crypto::Base64Encode(PortableCrypto::TripleDesEcbEncrypt(TestKey(), Crypto::AsBytes(text))),
              EncryptText(text));
}
