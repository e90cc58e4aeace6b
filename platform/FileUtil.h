#pragma once
// File helpers shared by everything that persists data.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace FileUtil {

// What any file we read may hold at most unless its reader says less: past it a damaged or
// hostile file (a link to /dev/zero, a huge log) is refused before it is read.
inline constexpr std::size_t kMaxReadBytes = 64u << 20;

// The outcome of reading a file: its content, or why not.
struct ReadResult {
    std::string path;
    std::optional<std::string> text;
    std::string reason;    // why there is no text ("not a regular file"); empty when there is
    bool missing = false;  // nothing is at the path: the usual first start, not damage
    // One line for a log, naming the file: "<path>: <reason>".
    std::string Message() const { return path + ": " + reason; }
};

// Reads regular files only (a link to one is followed): a FIFO, a device or a folder is refused
// without blocking, and a file larger than `maxBytes` is refused before its content is read.
ReadResult Read(const std::string& path, std::size_t maxBytes = kMaxReadBytes);
// The same, for a caller that only needs the content; none when Read gives none.
std::optional<std::string> ReadText(const std::string& path, std::size_t maxBytes = kMaxReadBytes);
// Adds `text` at the end of the regular file `path` (created when missing) without blocking: a
// FIFO or a device in its place is refused. Returns why it failed in one line, empty on success.
std::string Append(const std::string& path, std::string_view text);
// A descriptor open for reading on `path` under the same rule (the caller closes it), or -1 with
// `reason` (and `missing`) set as Read would.
int OpenRegular(const std::string& path, std::string& reason, bool* missing = nullptr);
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
