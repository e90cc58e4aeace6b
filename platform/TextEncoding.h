#pragma once
// Text files written by other programs may start with a byte-order mark. Everything we read is
// handled as UTF-8 without one.

#include <cstddef>
#include <string>

#include "platform/FileUtil.h"

namespace TextEncoding {

// `bytes` as UTF-8 text. A UTF-8 byte-order mark is dropped; a UTF-16 one (little or big endian)
// names the encoding of the rest, which is converted (a broken sequence becomes U+FFFD). Text
// without a mark is taken to be UTF-8 already and returned as it is.
std::string ToUtf8(std::string bytes);

// A text file a person may have written, read under FileUtil::Read's rules (the bound applies
// to the bytes in the file) and given as UTF-8 as ToUtf8 gives it.
FileUtil::ReadResult ReadFile(const std::string& path, std::size_t maxBytes = FileUtil::kMaxReadBytes);

}  // namespace TextEncoding
