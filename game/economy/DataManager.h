#pragma once
// Owns the player's record in memory and keeps it in "player.txt" in the data folder. The wallet
// and the level manager load through it; every change the wallet makes is written back at once,
// and the record is written again when the application is paused.
//
// A save never destroys what was there: the new text goes to a temporary file that is flushed
// and renamed over the old one, so a crash leaves the old record or the new one. A save that
// fails is logged with the path and the game goes on; the next save writes the whole record
// again. A file that cannot be understood is copied beside it ("player.txt.bad-<time>", once for
// each damaged content however often it is loaded) before the game goes on with the members
// that were good, so nothing the player had is overwritten unseen. When no copy can be made (a
// full disk, a file that cannot be read) the file stays where it is and is not saved over.

#include <memory>
#include <string>

#include "game/economy/UserData.h"
#include "platform/Object.h"

class DataManager : public Behaviour<DataManager> {
public:
    // Null until the first Load(). Each Load() makes a new record; holders of the old one keep it.
    std::shared_ptr<UserData> userData;
    std::string file = "player.txt";

    const std::shared_ptr<UserData>& Data() const { return userData; }

    void Load();
    void Save();
    // Writes `json` as the whole content of the file. False when the write failed (logged; the
    // old file is still there).
    bool WriteToFile(const std::string& fileName, const std::string& json);
    // The whole text of the file as UTF-8: a UTF-8 byte-order mark is removed, a file with a
    // UTF-16 mark (either byte order) is converted. A missing file is created empty.
    // Throws std::runtime_error naming the path when the file is there but cannot be read.
    std::string ReadFromFIle(const std::string& fileName);
    std::string GetFilePath(const std::string& fileName) const;

    void OnApplicationPause(bool pause) override;
    const char* TypeName() const override { return "DataManager"; }

private:
    // Keeps a copy of a file we could not load beside it; true when the copy is safe there,
    // with its path in `backup`. The file itself is never moved: when no copy can be made it
    // stays in place and is not written over by this component.
    bool KeepAside(const std::string& path, std::string& backup);

    // A damaged file that could not be kept aside is not written over until a load finds it safe.
    std::string doNotOverwrite_;
};
