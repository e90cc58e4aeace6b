// Text files as every reader of edited files takes them: a byte-order mark names the encoding.
// Whatever follows a UTF-16 mark comes out as valid UTF-8; UTF-8 text reads the same with a
// UTF-8 mark, a UTF-16 one of either order, or none.
#include "fuzz/FuzzTarget.h"
#include "platform/JsonInput.h"
#include "platform/TextEncoding.h"

namespace {

bool ValidUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Valid UTF-8 as UTF-16 with its mark.
std::string Utf16(const std::string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    auto unit = [&](char16_t u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    };
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(static_cast<char16_t>(0xD800 + (c >> 10)));
            unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            unit(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    const std::string bytes(fuzz::Text(data, size));
    const std::string text = TextEncoding::ToUtf8(bytes);
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        fuzz::Require(ValidUtf8(text), "UTF-16 comes out as valid UTF-8");
    // The JSON readers meet what comes out.
    try {
        JsonInput::Parse(text);
    } catch (const JsonInput::Error&) {
    }
    if (ValidUtf8(bytes) && !bytes.starts_with("\xEF\xBB\xBF")) {
        fuzz::Require(TextEncoding::ToUtf8("\xEF\xBB\xBF" + bytes) == bytes, "a UTF-8 mark is dropped");
        fuzz::Require(TextEncoding::ToUtf8(Utf16(bytes, false)) == bytes, "UTF-16LE reads back");
        fuzz::Require(TextEncoding::ToUtf8(Utf16(bytes, true)) == bytes, "UTF-16BE reads back");
    }
    return 0;
}
