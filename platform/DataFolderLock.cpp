#include "platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Debug.h"
#include "platform/FileUtil.h"

DataFolderInUse::DataFolderInUse(const std::string& folder)
    : std::runtime_error("the game is already running with that folder: " + folder +
                         " (close the other game first, or start this one with another data folder)"),
      folder_(folder) {}

DataFolderLock::DataFolderLock(const std::string& folder) {
    const std::string path = FileUtil::Join(folder, kFileName);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        Debug::LogWarning("Could not open the lock file " + path + " (" + std::strerror(errno) +
                          "); another game on this folder would not be noticed");
        return;
    }
    // flock, not fcntl locks: a second open of the same file in this process conflicts too, so
    // two worlds on one folder in one program are refused as two programs are.
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        fd_ = fd;
        return;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        throw DataFolderInUse(folder);
    Debug::LogWarning("Could not lock " + path + " (" + std::strerror(error) +
                      "); another game on this folder would not be noticed");
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}
