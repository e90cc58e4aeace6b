#pragma once
// One data folder has one running game. Two processes saving into one folder overwrite each
// other's records (both pay for a spin, one spin's coins are gone), so every process that
// writes a data folder holds an advisory lock on a file in it for as long as it runs. The
// kernel drops the lock when the process ends, however it ends: a crash never leaves the folder
// locked, and there is no stale lock file to clean up.

#include <stdexcept>
#include <string>

// Another process holds the folder; what() says so in a sentence a player can read.
class DataFolderInUse : public std::runtime_error {
public:
    explicit DataFolderInUse(const std::string& folder);
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

class DataFolderLock {
public:
    // The lock file inside every locked folder.
    static constexpr const char* kFileName = "towerhero.lock";

    // Takes the lock on `folder` (which must exist). Throws DataFolderInUse while any other
    // holder, in this process or another, has it. A folder where no lock file can be made
    // (read-only) is used without a lock, with a warning: nothing can be saved there anyway.
    explicit DataFolderLock(const std::string& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
