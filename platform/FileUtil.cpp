/*
 * Reads, appends to and replaces files through POSIX descriptors, with small helpers for the
 * folders around them. Reading passes through OpenRegular, which vets the descriptor, then Read,
 * which bounds the size; ReadText and KeepCopyAside build on that. Saving goes through
 * WriteAtomic, whose steps run in the order open, write, flush, close, rename, so the target name
 * changes only once the new content is complete. The state shared between calls is the fault hook
 * and the counter behind the temporary names.
 */
#include "platform/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace FileUtil {
namespace {

FaultHook g_faultHook = nullptr;

bool Allowed(const char* step) {
    return !g_faultHook || g_faultHook(step);
}

std::string ErrorText(const char* step, const std::string& path) {
    // A step refused by the fault hook sets no errno, and strerror(0) would describe success, so
    // zero is reported as EIO.
    return std::string(step) + " failed for " + path + ": " + std::strerror(errno ? errno : EIO);
}

// Every save of this process gets its own temporary name: two processes (or two threads) saving
// the same file must never write through, truncate or rename each other's half-written copy.
std::string TempNameFor(const std::string& path) {
    static std::atomic<unsigned long> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

void SetFaultHook(FaultHook hook) {
    g_faultHook = hook;
}

// `missing` is written only when the open fails, so the caller initialises it. The returned
// descriptor is back in blocking mode.
int OpenRegular(const std::string& path, std::string& reason, bool* missing) {
    // Opened before it is looked at, so what is checked is what is read. O_NONBLOCK: opening a
    // FIFO for reading would otherwise wait for a writer forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT;
        reason = std::string("cannot be opened: ") + std::strerror(errno);
        return -1;
    }
    // Zeroed so that when fstat fails the mode matches no file type and the general reason below
    // is given.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

ReadResult Read(const std::string& path, std::size_t maxBytes) {
    ReadResult result{path};
    int fd = OpenRegular(path, result.reason, &result.missing);
    if (fd < 0)
        return result;
    auto tooLarge = [&] { result.reason = "is larger than " + std::to_string(maxBytes) + " bytes"; };
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        tooLarge();
        ::close(fd);
        return result;
    }
    // The file may grow while it is read: never more than one byte past the bound.
    std::string text(std::min<std::uintmax_t>(st.st_size, maxBytes) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        // With maxBytes 100 and a reported size of 10, the buffer starts at 11 bytes, and the
        // spare byte lets the next read see the end without growing it. If the file keeps growing,
        // the buffer goes to 22, 44, 88 and then 101; a full 101 bytes shows it is too large.
        if (got == text.size()) {
            if (got > maxBytes)
                break;
            text.resize(std::min(text.size() * 2, maxBytes + 1));
        }
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.reason = std::string("cannot be read: ") + std::strerror(errno);
            ::close(fd);
            return result;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > maxBytes) {
        tooLarge();
        return result;
    }
    text.resize(got);
    result.text = std::move(text);
    return result;
}

std::string Append(const std::string& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return path + ": cannot be opened: " + std::strerror(errno);
    std::string error;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        error = path + ": is not a regular file";
    // A failed type check leaves `error` set, which skips the loop but still reaches the close
    // below.
    for (std::size_t written = 0; error.empty() && written < text.size();) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as EIO, since retrying it could loop forever.
        if (n <= 0)
            error = path + ": cannot be written: " + std::strerror(n < 0 ? errno : EIO);
        else
            written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return error;
}

std::optional<std::string> ReadText(const std::string& path, std::size_t maxBytes) {
    return Read(path, maxBytes).text;
}

std::string WriteAtomic(const std::string& path, std::string_view content) {
    const std::string temp = TempNameFor(path);
    // Cleared so that a refused open is not reported with an errno left over from earlier work.
    errno = 0;
    int fd = Allowed("open") ? ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (fd < 0)
        return ErrorText("open", temp);
    auto fail = [&](const char* step) {
        // The text is built first because close and unlink may overwrite errno.
        std::string error = ErrorText(step, temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return error;
    };
    size_t written = 0;
    while (written < content.size()) {
        if (!Allowed("write"))
            return fail("write");
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("write");
        }
        written += static_cast<size_t>(n);
    }
    // Flushed before the rename: otherwise a power loss could leave the final name on data that
    // never reached the disk.
    if (!Allowed("flush") || ::fsync(fd) != 0)
        return fail("flush");
    if (!Allowed("close") || ::close(fd) != 0) {
        std::string error = ErrorText("close", temp);
        ::unlink(temp.c_str());
        return error;
    }
    // The temporary file sits in the same folder as the target, so the old name is replaced in one
    // step.
    if (!Allowed("rename") || ::rename(temp.c_str(), path.c_str()) != 0) {
        std::string error = ErrorText("rename", path);
        ::unlink(temp.c_str());
        return error;
    }
    return {};
}

void RemoveTempLeftovers(const std::string& folder) {
    // The names TempNameFor makes: <file>.tmp-<pid>-<n>.
    auto isTemp = [](const std::string& name) {
        auto at = name.rfind(".tmp-");
        if (at == std::string::npos || at == 0)
            return false;
        std::string rest = name.substr(at + 5);
        auto dash = rest.find('-');
        auto digits = [](const std::string& t) {
            return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
        };
        // For "save.json.tmp-4242-7" the rest is "4242-7", and both halves are digits.
        // "a.tmp-4242" has no dash and "a.tmp-1-2-3" leaves "2-3" after the first one, so both are
        // kept.
        return dash != std::string::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
    };
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && isTemp(entry.path().filename().string()))
            fs::remove(entry.path(), typeError);
    }
}

std::optional<std::string> KeepCopyAside(const std::string& path, long long stamp) {
    auto content = ReadText(path);
    if (!content)
        return std::nullopt;
    const fs::path file(path);
    const std::string prefix = file.filename().string() + ".bad-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        std::error_code sizeError;
        // Name, type and size are compared first, so only a backup of the same length has its
        // content read.
        if (!entry.path().filename().string().starts_with(prefix) || !entry.is_regular_file(sizeError) ||
            entry.file_size(sizeError) != content->size() || sizeError)
            continue;
        if (ReadText(entry.path().string()) == content)
            return entry.path().string();
    }
    std::string backup = path + ".bad-" + std::to_string(stamp);
    // For stamp 100 the names tried end in .bad-100, .bad-100-1, .bad-100-2 and so on.
    for (int n = 1; Exists(backup); ++n)
        backup = path + ".bad-" + std::to_string(stamp) + "-" + std::to_string(n);
    if (!WriteAtomic(backup, *content).empty())
        return std::nullopt;
    return backup;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool MakeDirs(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories returns false for a folder that already exists, so the answer comes from
    // looking at the path afterwards.
    return fs::is_directory(path, ec);
}

std::string Join(const std::string& a, const std::string& b) {
    // An absolute `b` replaces `a`: "x" and "/y" give "/y", while "x" and "y" give "x/y".
    return (fs::path(a) / b).string();
}

std::string MakeTempDir(const std::string& prefix) {
    // mkdtemp needs the six X's at the end and overwrites them in place, hence a modifiable
    // string.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    char* made = ::mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

void RemoveAll(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

}  // namespace FileUtil
