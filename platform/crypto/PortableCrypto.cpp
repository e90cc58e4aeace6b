/*
 * Computes MD5 and Triple DES with plain integer arithmetic. Md5 runs the full 64-byte blocks and
 * then a padded tail through Md5Block, which folds each into a four-word state. The Triple DES
 * functions expand the key once, then transform a copy of the input in place, 8 bytes at a time;
 * each block takes three DesBlock passes of sixteen Feistel rounds. Byte order matters throughout:
 * MD5 reads and writes its words lowest byte first, while DES takes its blocks highest byte first.
 */
#include "platform/crypto/PortableCrypto.h"

#include <array>
#include <cstring>

namespace {

// ---------------------------------------------------------------- MD5 (RFC 1321)

constexpr std::uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// Left rotation for each of the 64 steps. The values lie between 4 and 23, inside the range Rotl
// needs.
constexpr int kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                               5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                               4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                               6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Needs n between 1 and 31: with 0, the right shift would be by 32, which is undefined for a
// 32-bit value.
std::uint32_t Rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Mixes one block into h; block must point to 64 readable bytes.
void Md5Block(std::array<std::uint32_t, 4>& h, const std::uint8_t* block) {
    // Builds each word from single bytes, lowest first, so the result depends neither on the
    // host's byte order nor on alignment: 01 02 03 04 becomes 0x04030201.
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<std::uint32_t>(block[i * 4]) | static_cast<std::uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<std::uint32_t>(block[i * 4 + 2]) << 16 |
               static_cast<std::uint32_t>(block[i * 4 + 3]) << 24;
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        // Index of the message word for this step. Each group of sixteen steps uses all sixteen
        // words once, in its own order: step 16 takes word (5 * 16 + 1) % 16 = 1, step 17 takes
        // word 6.
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The order of these moves counts. The old d is saved for a, c takes b before b changes,
        // and a is overwritten last because the new b still needs its old value. The sums are
        // meant to wrap at 32 bits.
        std::uint32_t next = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kMd5K[i] + m[g], kMd5Shift[i]);
        a = next;
    }
    // Adding to h instead of replacing it links this block to the ones before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
}

// ---------------------------------------------------------------- DES (FIPS 46-3)

// The permutations, the key schedule's shifts and the S-boxes are the standard's tables, copied
// as published (1-based bit numbers, most significant first) so they can be checked against it.

constexpr std::uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Undoes kIp: that table brings bit 58 to place 1, and entry 58 here is 1, which takes it back.
constexpr std::uint8_t kFp[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                  38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                  36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                  34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48 by using the bits at the edges of each group of four twice. The first group
// borrows bit 32 and the last borrows bit 1.
constexpr std::uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                 12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Picks 56 of the 64 key bits. No entry is a multiple of 8, so the lowest bit of each key byte has
// no effect: 0x10 and 0x11 act alike.
constexpr std::uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                   35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                   46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// Picks 48 of the 56 bits. The first 24 entries are at most 28 and draw on the c half in Schedule;
// the rest draw on d.
constexpr std::uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The counts add up to 28, the width of a half, so after round 16 both halves are back at their
// starting position.
constexpr std::uint8_t kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is four rows of sixteen values stored end to end. The line breaks do not follow the
// rows; the index is row * 16 + col.
constexpr std::uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Bit `n` (1 = most significant) of a `width`-bit value, moved by a permutation table.
template <std::size_t N>
std::uint64_t Permute(std::uint64_t in, int width, const std::uint8_t (&table)[N]) {
    // The first table entry ends up as the highest of N result bits, and the result sits in the
    // low end of out. With width 64, entry 58 reads the bit at shift 6. N comes from the table, so
    // the table also sets the output width.
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < N; ++i) out = (out << 1) | ((in >> (width - table[i])) & 1);
    return out;
}

using Subkeys = std::array<std::uint64_t, 16>;

// Turns the 8 bytes at key8 into sixteen 48-bit subkeys, in encryption order.
Subkeys Schedule(const std::uint8_t* key8) {
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i) key = (key << 8) | key8[i];
    std::uint64_t cd = Permute(key, 64, kPc1);
    // Splits the 56 bits into two halves of 28, which rotate separately.
    std::uint32_t c = static_cast<std::uint32_t>(cd >> 28) & 0x0fffffff, d = cd & 0x0fffffff;
    Subkeys k{};
    for (int r = 0; r < 16; ++r) {
        for (int s = 0; s < kRotations[r]; ++s) {
            // A rotation within 28 bits: the top bit returns at the bottom and the mask drops what
            // was shifted past bit 27, so 0x08000000 becomes 1. The halves carry over from round
            // to round, so rotations accumulate.
            c = ((c << 1) | (c >> 27)) & 0x0fffffff;
            d = ((d << 1) | (d >> 27)) & 0x0fffffff;
        }
        k[r] = Permute((static_cast<std::uint64_t>(c) << 28) | d, 56, kPc2);
    }
    return k;
}

// Each S-box takes six bits: the outer two pick the row, the inner four the column.
std::uint32_t Feistel(std::uint32_t r, std::uint64_t subkey) {
    std::uint64_t x = Permute(r, 32, kE) ^ subkey;
    std::uint32_t out = 0;
    for (int i = 0; i < 8; ++i) {
        // Takes the 48 bits in groups of six from the top: shift 42 for the first box, 0 for the
        // last.
        int six = static_cast<int>((x >> (42 - 6 * i)) & 0x3f);
        // For six = 101101 in binary, the outer bits 1 and 1 give row 3 and the inner 0110 gives
        // column 6, so entry 54 is read.
        int row = ((six & 0x20) >> 4) | (six & 1), col = (six >> 1) & 0xf;
        out = (out << 4) | kS[i][row * 16 + col];
    }
    return static_cast<std::uint32_t>(Permute(out, 32, kP));
}

std::uint64_t DesBlock(std::uint64_t block, const Subkeys& k, bool decrypt) {
    std::uint64_t x = Permute(block, 64, kIp);
    std::uint32_t l = static_cast<std::uint32_t>(x >> 32), r = static_cast<std::uint32_t>(x);
    // Decryption is the same network with the subkeys in reverse order.
    for (int i = 0; i < 16; ++i) {
        // Only l is changed, by an XOR with a value computed from r, and r moves on untouched.
        // Repeating the XOR with the same subkey cancels it, so Feistel itself never has to be
        // inverted.
        std::uint32_t next = l ^ Feistel(r, k[decrypt ? 15 - i : i]);
        l = r;
        r = next;
    }
    // The halves are joined with r on top, which undoes the swap of the last round. Without that,
    // the same loop could not decrypt.
    return Permute((static_cast<std::uint64_t>(r) << 32) | l, 64, kFp);
}

// Keeps the three expanded keys, so that the costly schedule runs once per message and not once
// per block. If all three keys are equal, two of the passes cancel out and plain DES remains.
struct TripleDes {
    Subkeys k1, k2, k3;
    explicit TripleDes(const Crypto::TripleDesKey& key)
        : k1(Schedule(key.data())), k2(Schedule(key.data() + 8)), k3(Schedule(key.data() + 16)) {}

    // Encrypt-decrypt-encrypt, and the reverse.
    void Block(std::uint8_t* b, bool decrypt) const {
        std::uint64_t x = 0;
        for (int i = 0; i < 8; ++i) x = (x << 8) | b[i];
        x = decrypt ? DesBlock(DesBlock(DesBlock(x, k3, true), k2, false), k1, true)
                    : DesBlock(DesBlock(DesBlock(x, k1, false), k2, true), k3, false);
        // Writes from the last byte backwards, taking the lowest byte of x each time, which
        // mirrors the loop that read the block.
        for (int i = 7; i >= 0; --i, x >>= 8) b[i] = static_cast<std::uint8_t>(x);
    }
};

}  // namespace

namespace PortableCrypto {

Crypto::Md5Digest Md5(std::span<const std::uint8_t> data) {
    std::array<std::uint32_t, 4> h{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // Rounds down to full blocks: 150 bytes give 128 here and leave a rest of 22.
    std::size_t whole = data.size() / 64 * 64;
    for (std::size_t i = 0; i < whole; i += 64) Md5Block(h, data.data() + i);
    std::uint8_t tail[128] = {};
    std::size_t rest = data.size() - whole;
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (rest)
        std::memcpy(tail, data.data() + whole, rest);
    // rest is at most 63, so the marker always fits. With a rest of 55 one block is enough; 56
    // needs the second.
    tail[rest] = 0x80;
    // The 0x80 marker and the 8-byte bit length must fit after the data: one block or two.
    std::size_t tailSize = rest + 9 <= 64 ? 64 : 128;
    std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    // The length covers the whole input, not just the tail, and goes lowest byte first into the
    // last eight bytes of the final block. The gap before it is already zero.
    for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t i = 0; i < tailSize; i += 64) Md5Block(h, tail + i);
    Crypto::Md5Digest digest{};
    // Writes the words lowest byte first: digest[5] is h[1] shifted right by 8.
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (8 * (i % 4)));
    return digest;
}

Bytes TripleDesEcbEncrypt(const Crypto::TripleDesKey& key, std::span<const std::uint8_t> plain) {
    const std::size_t block = Crypto::TripleDesBlockSize;
    // PKCS#7 always pads, a whole block when the text fills its last one, so decryption can
    // tell the padding from the data.
    std::size_t pad = block - plain.size() % block;
    Bytes out(plain.begin(), plain.end());
    // 13 bytes get three bytes of value 3, 16 bytes get eight of value 8, and empty text becomes
    // one block of padding.
    out.insert(out.end(), pad, static_cast<std::uint8_t>(pad));
    TripleDes cipher(key);
    for (std::size_t i = 0; i < out.size(); i += block) cipher.Block(out.data() + i, false);
    return out;
}

CryptoResult<Bytes> TripleDesEcbDecrypt(const Crypto::TripleDesKey& key,
                                        std::span<const std::uint8_t> cipher) {
    const std::size_t block = Crypto::TripleDesBlockSize;
    // Must come first: out.back() below needs at least one byte, and the loop steps by whole
    // blocks.
    if (cipher.empty() || cipher.size() % block != 0)
        return CryptoResult<Bytes>::Failure("cipher text of " + std::to_string(cipher.size()) +
                                            " bytes is not a whole number of 8-byte blocks");
    Bytes out(cipher.begin(), cipher.end());
    TripleDes des(key);
    for (std::size_t i = 0; i < out.size(); i += block) des.Block(out.data() + i, true);
    std::uint8_t pad = out.back();
    // The range check guards the loop: a pad of at most 8 cannot reach before the start of out,
    // and 0 is never valid.
    bool good = pad >= 1 && pad <= block;
    // Every padding byte must repeat the count: an ending of 03 03 03 passes, 02 03 03 does not.
    for (std::size_t i = 0; good && i < pad; ++i) good = out[out.size() - 1 - i] == pad;
    if (!good)
        return CryptoResult<Bytes>::Failure("bad padding (wrong key or damaged cipher text)");
    // A single block that was all padding leaves an empty result, which is still a success.
    out.resize(out.size() - pad);
    return out;
}

}  // namespace PortableCrypto
