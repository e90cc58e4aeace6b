/*
 * Turns text bytes into UTF-8 by looking at the mark they start with. A UTF-8 mark is cut off, a
 * UTF-16 mark sends the rest through FromUtf16, which joins units into code points and re-encodes
 * them, and anything else passes through. ReadFile puts a file's text through the same conversion.
 */
#include "platform/TextEncoding.h"

#include <cstdint>

namespace TextEncoding {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string FromUtf16(const std::string& bytes, bool bigEndian) {
    auto unit = [&](std::size_t i) -> char16_t {
        // Through unsigned char, as a plain char may be signed and a byte such as 0xE9 would then
        // spread ones over the high half.
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 2;  // after the mark
    for (; i + 1 < bytes.size(); i += 2) {
        char16_t u = unit(i);
        // A high surrogate needs two more whole bytes after its own unit. D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner uses up one unit only, so the unit after it is still
        // decoded by itself.
        AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
    }
    if (i < bytes.size())  // an odd byte at the end
        AppendUtf8(out, kReplacement);
    return out;
}

}  // namespace

std::string ToUtf8(std::string bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return bytes.substr(3);
    if (bytes.starts_with("\xFF\xFE"))
        return FromUtf16(bytes, false);
    if (bytes.starts_with("\xFE\xFF"))
        return FromUtf16(bytes, true);
    return bytes;
}

FileUtil::ReadResult ReadFile(const std::string& path, std::size_t maxBytes) {
    auto read = FileUtil::Read(path, maxBytes);
    if (read.text)
        *read.text = ToUtf8(std::move(*read.text));
    return read;
}

}  // namespace TextEncoding
