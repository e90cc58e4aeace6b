#pragma once
// Packaged resources. Template folders are filled by providers that the content layer
// registers (a folder of level files, the boss templates, ...); text resources are files under
// <assets>/Resources. LoadAll returns a folder's templates in the provider's documented order.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Object.h"

class Resources {
public:
    using Provider = std::function<std::vector<Prefab>()>;
    static void RegisterFolder(const std::string& folder, Provider provider);
    static std::vector<Prefab> LoadAll(const std::string& folder);

    // Sprite folders hold sprite names (the names the game compares).
    static void RegisterSprites(const std::string& folder, std::vector<std::string> sprites);
    static std::vector<std::string> LoadAllSprites(const std::string& folder);

    // The text of <assets>/Resources/<name> (".txt" is tried too) as UTF-8 without a byte-order
    // mark; none when it is missing.
    static std::optional<std::string> LoadText(const std::string& name);
    static std::string ResourcesDir();
};
