/*
 * Keeps two process-wide registries, one from folder name to provider function and one from folder
 * name to sprite names, and reads text files below the assets directory. Registration only stores
 * the provider; LoadAll calls it on each request and keeps nothing of the result. A folder nobody
 * registered gives an empty list, not an error.
 */
#include "platform/Resources.h"

#include <map>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/TextEncoding.h"
#include "platform/World.h"

namespace {

// A function-local static is built on first call, so registering from another file's static
// initialiser works in whatever order those run.
std::map<std::string, Resources::Provider>& Providers() {
    static std::map<std::string, Resources::Provider> providers;
    return providers;
}

std::map<std::string, std::vector<std::string>>& SpriteFolders() {
    static std::map<std::string, std::vector<std::string>> folders;
    return folders;
}

}  // namespace

void Resources::RegisterFolder(const std::string& folder, Provider provider) {
    // Registering a folder again replaces its earlier provider; the two are not merged.
    Providers()[folder] = std::move(provider);
}

std::vector<Prefab> Resources::LoadAll(const std::string& folder) {
    auto it = Providers().find(folder);
    if (it == Providers().end())
        return {};
    return it->second();
}

void Resources::RegisterSprites(const std::string& folder, std::vector<std::string> sprites) {
    SpriteFolders()[folder] = std::move(sprites);
}

std::vector<std::string> Resources::LoadAllSprites(const std::string& folder) {
    auto it = SpriteFolders().find(folder);
    return it == SpriteFolders().end() ? std::vector<std::string>{} : it->second;
}

std::string Resources::ResourcesDir() {
    World* world = World::current();
    std::string assets = world ? world->options().assetsDir : std::string(TH_DEFAULT_ASSETS_DIR);
    return FileUtil::Join(assets, "Resources");
}

std::optional<std::string> Resources::LoadText(const std::string& name) {
    std::string base = FileUtil::Join(ResourcesDir(), name);
    auto read = TextEncoding::ReadFile(base);
    if (!read.text) {
        auto txt = TextEncoding::ReadFile(base + ".txt");
        // The ".txt" result takes over when it was read, when it exists but failed, or when both
        // are missing. If the bare name exists but failed and no ".txt" is there, the first
        // failure is kept so that its message gets logged.
        if (txt.text || !txt.missing || read.missing)
            read = std::move(txt);
    }
    if (!read.text && !read.missing)
        Debug::LogWarning("Resources: " + read.Message());
    return read.text;
}
