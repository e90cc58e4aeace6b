#include "game/economy/DataManager.h"

#include <chrono>
#include <stdexcept>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/TextEncoding.h"
#include "platform/World.h"
#include "platform/services/WallClock.h"

namespace {

// The record takes a few hundred bytes; a file far larger is not one of ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

}  // namespace

std::string DataManager::GetFilePath(const std::string& fileName) const {
    return Application::persistentDataPath() + "/" + fileName;
}

std::string DataManager::ReadFromFIle(const std::string& fileName) {
    const std::string path = GetFilePath(fileName);
    FileUtil::ReadResult read = FileUtil::Read(path, kMaxFileBytes);
    if (!read.missing) {
        if (!read.text)
            throw std::runtime_error(read.Message());
        return TextEncoding::ToUtf8(std::move(*read.text));
    }
    Debug::LogWarning("File not found");
    FileUtil::MakeDirs(Application::persistentDataPath());
    if (std::string error = FileUtil::WriteAtomic(path, ""); !error.empty())
        Debug::LogError("Could not create the player data file " + path + ": " + error);
    return {};
}

bool DataManager::WriteToFile(const std::string& fileName, const std::string& json) {
    const std::string path = GetFilePath(fileName);
    if (path == doNotOverwrite_) {
        Debug::LogError("Player data not saved: " + path + " is damaged and could not be kept aside");
        return false;
    }
    FileUtil::MakeDirs(Application::persistentDataPath());
    std::string error = FileUtil::WriteAtomic(path, json);
    if (error.empty())
        return true;
    Debug::LogError("Could not save player data to " + path + " (" + error + "); the previous file is kept");
    return false;
}

void DataManager::Load() {
    userData = std::make_shared<UserData>();
    // Each load decides again: a file that now reads whole, or now has its copy, may be saved.
    doNotOverwrite_.clear();
    const std::string path = GetFilePath(file);
    std::string problem;
    std::vector<std::string> badMembers;
    try {
        std::string text = ReadFromFIle(file);
        if (text.empty())
            return;
        auto loaded = std::make_shared<UserData>();
        badMembers = loaded->FromJsonOverwrite(text);
        userData = std::move(loaded);
        if (badMembers.empty())
            return;
    } catch (const UserDataFormatError& e) {
        problem = e.what();
    } catch (const std::runtime_error& e) {
        problem = e.what();
    }

    std::string backup;
    bool kept = KeepAside(path, backup);
    if (World* world = World::current())
        world->ReportDataProblem(path, !kept);
    std::string where = kept ? "kept as " + backup : "left in place and not written over this session";
    if (!problem.empty()) {
        Debug::LogError("Player data file " + path + " is damaged (" + problem + "); " + where +
                        ", starting with a fresh record");
        return;
    }
    for (auto& member : badMembers)
        Debug::LogError("Player data file " + path + ": " + member + "; the field keeps its default");
    Debug::LogError("Player data file " + path + " had bad members; " + where);
}

bool DataManager::KeepAside(const std::string& path, std::string& backup) {
    // The same damaged file is loaded by every load until the next save replaces it (the wallet
    // and the level manager both load): one copy of each damaged content is enough. The file is
    // never moved: while the copy cannot be made it is the only one of the player's record.
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(WallClock::UtcNow().time_since_epoch()).count();
    auto kept = FileUtil::KeepCopyAside(path, stamp);
    if (kept) {
        backup = *kept;
        return true;
    }
    doNotOverwrite_ = path;
    return false;
}

void DataManager::Save() {
    if (!userData) {
        // Nothing was loaded, so there is nothing of the player's to write; writing an empty
        // record here would wipe the file.
        Debug::LogWarning("Player data not saved: it was never loaded");
        return;
    }
    WriteToFile(file, userData->ToJson());
}

void DataManager::OnApplicationPause(bool pause) {
    if (pause)
        Save();
}
