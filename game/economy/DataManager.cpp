#include "game/economy/DataManager.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/World.h"

namespace fs = std::filesystem;

std::string DataManager::GetFilePath(const std::string& fileName) const {
    return Application::persistentDataPath() + "/" + fileName;
}

std::string DataManager::ReadFromFIle(const std::string& fileName) {
    const std::string path = GetFilePath(fileName);
    if (FileUtil::Exists(path)) {
        auto text = FileUtil::ReadText(path);
        if (!text)
            throw std::runtime_error("could not read " + path);
        if (text->starts_with("\xEF\xBB\xBF"))
            text->erase(0, 3);
        return *text;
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
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    backup = path + ".bad-" + std::to_string(stamp);
    for (int n = 1; FileUtil::Exists(backup); ++n)
        backup = path + ".bad-" + std::to_string(stamp) + "-" + std::to_string(n);
    std::error_code ec;
    if (fs::copy_file(path, backup, ec))
        return true;
    // A file we cannot read cannot be copied either; moving it keeps it all the same.
    ec.clear();
    fs::rename(path, backup, ec);
    if (!ec)
        return true;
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
