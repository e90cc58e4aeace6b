#pragma once
// File helpers shared by everything that persists data.

#include <optional>
#include <string>
#include <string_view>

namespace FileUtil {

// The whole content of a file; none when it is missing, a folder, or cannot be read.
std::optional<std::string> ReadText(const std::string& path);
// Writes to a temporary file beside `path` (named `path`.tmp-<pid>-<n>, unique to this save),
// flushes it to disk and renames it over `path`, so that a crash at any point leaves either the
// old content or the new one, and two writers never share a half-written copy. Returns an error
// text on failure (the old file is left as it was), empty on success.
std::string WriteAtomic(const std::string& path, std::string_view content);
// Removes the temporary copies WriteAtomic left in `folder` (directly in it) when a process died
// mid-save. Only for a folder no one else is writing: the caller holds its lock.
void RemoveTempLeftovers(const std::string& folder);
// Keeps a copy of `path` beside it, as `path`.bad-<stamp> (with -<n> added when that name is
// taken), for a file that could not be used as it was. A backup already holding exactly the
// same bytes is reused, so a damaged file loaded again and again is kept once. The file itself
// is never moved or changed: while it is the only copy of what the player had, it stays where
// the next start looks for it. The backup's path, or none when no copy could be made (the disk
// is full, the file cannot be read); the copy goes through WriteAtomic and its fault hook.
std::optional<std::string> KeepCopyAside(const std::string& path, long long stamp);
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
