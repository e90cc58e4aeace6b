// One data folder has one running game: a second world on a folder in use is refused with a
// sentence naming the folder, in this process or from another, and the lock goes with its
// holder however that ends (a SIGKILL included), so a crash never locks the player out.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/DataFolderLock.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "tests/common/TestWorld.h"

namespace {

// Whether a world on `dir` can start now; the refusal's text through `refusal`.
bool Starts(const std::string& dir, std::string* refusal = nullptr) {
    try {
        TestWorld w(WorldOptions{.dataDir = dir});
        return true;
    } catch (const DataFolderInUse& e) {
        EXPECT_EQ(e.folder(), dir);
        if (refusal)
            *refusal = e.what();
        return false;
    }
}

TEST(DataFolderLock, ASecondWorldOnAFolderInUseIsRefusedUntilTheFirstEnds) {
    const std::string dir = FileUtil::MakeTempDir("lock-test");
    {
        auto first = std::make_unique<TestWorld>(WorldOptions{.dataDir = dir});
        PlayerPrefs::SetInt("Level", 4);
        std::string refusal;
        EXPECT_FALSE(Starts(dir, &refusal));
        EXPECT_EQ(refusal.rfind("the game is already running with that folder: " + dir, 0), 0u) << refusal;
        EXPECT_EQ(PlayerPrefs::GetInt("Level"), 4) << "the refused start leaves the running world as it was";
        first.reset();
        EXPECT_TRUE(Starts(dir));
    }
    const std::string other = FileUtil::MakeTempDir("lock-test-other");
    EXPECT_TRUE(Starts(other)) << "another folder is free";
    FileUtil::RemoveAll(other);
    FileUtil::RemoveAll(dir);
}

TEST(DataFolderLock, AnotherProcessHoldsTheFolderUntilItIsKilled) {
    const std::string dir = FileUtil::MakeTempDir("lock-test");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        DataFolderLock lock(dir);
        char held = lock.held() ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1)
            _exit(3);
        for (;;) pause();  // until killed: no destructor, no unlock
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, 'y');
    EXPECT_FALSE(Starts(dir)) << "the other process has the folder";
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(Starts(dir)) << "a killed holder's lock is gone";
    FileUtil::RemoveAll(dir);
}

// A save cut short by a crash leaves its temporary copy; the next holder of the folder clears
// those, and only those.
TEST(DataFolderLock, TheHolderClearsTheTemporaryCopiesOfSavesCutShort) {
    const std::string dir = FileUtil::MakeTempDir("lock-test");
    struct File {
        const char* name;
        bool stays;
    };
    const File files[] = {
        {"player.txt.tmp-4242-7", false},    {"settings.json.tmp-1-1", false}, {"player.txt", true},
        {"player.txt.bad-1700000000", true}, {"notes.tmp-draft", true},        {"player.txt.tmp-12-", true}};
    for (const File& f : files) ASSERT_TRUE(FileUtil::WriteAtomic(FileUtil::Join(dir, f.name), "x").empty());
    EXPECT_TRUE(Starts(dir));
    for (const File& f : files) EXPECT_EQ(FileUtil::Exists(FileUtil::Join(dir, f.name)), f.stays) << f.name;
    FileUtil::RemoveAll(dir);
}

}  // namespace
