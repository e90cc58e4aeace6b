#include "app/towerhero-web/Preview.h"

#include <cstdlib>

#include "TovrenSdk/TovrenConfig.h"
#include "content/LevelFile.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/LevelIndex.h"
#include "platform/PlayerPrefs.h"
#include "platform/World.h"
#include "platform/web/WebFrontEnd.h"

namespace Preview {

namespace {

constexpr const char* kPlayingScene = "Playing Scene";

// Named after what the level's place shows; the page never names a path.
std::string LevelPath() {
    return FileUtil::Join(kDataDir, "Preview.json");
}

}  // namespace

bool Asked() {
    const char* asked = std::getenv("TH_PREVIEW");
    return asked && *asked;
}

void Prepare() {
    FileUtil::MakeDirs(kDataDir);
    // No simulated ad ever holds a designer up.
    Tovren::TovrenConfig config = Tovren::TovrenConfig::CONFIG;
    config.freeAds = true;
    Tovren::TovrenConfig::CONFIG = config;
}

void Register(World& world) {
    WebFrontEnd::AddHook("previewFile", [](const nlohmann::json&) { return nlohmann::json(LevelPath()); });
    WebFrontEnd::AddHook("preview", [&world](const nlohmann::json&) {
        const std::string path = LevelPath();
        try {
            // The loader of the shipped files, with its bounds: the level plays only as it reads.
            LevelFile::Load(path);
        } catch (const LevelFileError& e) {
            Debug::LogWarning(std::string("Preview: the level does not load: ") + e.what());
            return nlohmann::json{{"error", e.what()}};
        }
        LevelFile::UseOnly({path});
        PlayerPrefs::SetInt(LevelIndex::kKey, 0);
        world.RequestScene(kPlayingScene);
        return nlohmann::json{{"ok", true}};
    });
}

}  // namespace Preview
