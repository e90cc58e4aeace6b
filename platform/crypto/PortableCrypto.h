#pragma once
// MD5 and two/three-key Triple DES (ECB, PKCS#7) in plain C++, for builds that have no OpenSSL:
// the browser build has none, and the stored preference records must come out byte for byte
// the same there. The native build keeps OpenSSL for the real work and checks this code
// against it on every test run.

#include <span>

#include "platform/crypto/Crypto.h"

namespace PortableCrypto {

Crypto::Md5Digest Md5(std::span<const std::uint8_t> data);
Bytes TripleDesEcbEncrypt(const Crypto::TripleDesKey& key, std::span<const std::uint8_t> plain);
// Fails on a length that is not a positive multiple of the block size and on bad padding.
CryptoResult<Bytes> TripleDesEcbDecrypt(const Crypto::TripleDesKey& key,
                                        std::span<const std::uint8_t> cipher);

}  // namespace PortableCrypto
