#pragma once
// File helpers shared by everything that persists data.

#include <optional>
#include <string>
#include <string_view>

namespace FileUtil {

// The whole content of a file; none when it is missing, a folder, or cannot be read.
std::optional<std::string> ReadText(const std::string& path);
// Writes to a temporary file beside `path`, flushes it to disk and renames it over `path`, so
// that a crash at any point leaves either the old content or the new one. Returns an error
// text on failure (the old file is left as it was), empty on success.
std::string WriteAtomic(const std::string& path, std::string_view content);
bool Exists(const std::string& path);
bool MakeDirs(const std::string& path);
std::string Join(const std::string& a, const std::string& b);
// A new empty folder under the system's temporary folder.
std::string MakeTempDir(const std::string& prefix);
void RemoveAll(const std::string& path);

// Test hook: the atomic writer calls this before each of its steps ("open", "write", "flush",
// "close", "rename") and fails that step when it returns false.
using FaultHook = bool (*)(const char* step);
void SetFaultHook(FaultHook hook);

}  // namespace FileUtil
