#pragma once
// Sprites by name: assets/sprites/<name>.svg (described as SpriteInfo says), rasterised once
// per size bucket and kept as textures.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "platform/Object.h"
#include "platform/SpriteInfo.h"

struct SDL_Renderer;
struct SDL_Texture;

class SdlSpriteCache {
public:
    // What the file says about the sprite, and the file itself for rasterising.
    struct Info : SpriteInfo {
        std::string svg;
        bool covered = false;  // visibleAt and visibleSize have been looked for
    };

    SdlSpriteCache(SDL_Renderer* renderer, std::string spritesDir);
    ~SdlSpriteCache();
    SdlSpriteCache(const SdlSpriteCache&) = delete;
    SdlSpriteCache& operator=(const SdlSpriteCache&) = delete;

    const Info& Lookup(const std::string& name);
    // The same, with what the art covers (SpriteInfo::visibleAt), found once by rasterising it:
    // a cost only layout checks need to pay.
    const Info& LookupCovered(const std::string& name);
    bool Exists(const std::string& name) { return Lookup(name).found; }
    // The sprite rasterised at least `pixelHeight` high (rounded up to a bucket so that a tween
    // does not rasterise every frame); null when there is no such sprite.
    SDL_Texture* Texture(const std::string& name, int pixelHeight);
    // The sprite rasterised at exactly `width` x `height`, for a size that stays put: drawn at
    // its own size it is copied, not resampled, which is several times cheaper in software.
    SDL_Texture* Exact(const std::string& name, int width, int height);
    // The rows of a texture made here that hold a visible pixel, [first, last); {0, 0} when
    // unknown.
    std::pair<int, int> VisibleRows(SDL_Texture* texture) const;
    size_t textureCount() const { return textures_.size() + exact_.size(); }
    // Grows each time textures are let go of, after which a texture pointer may name another.
    size_t generation() const { return generation_; }

    // The size bucket a requested height falls in.
    static int Bucket(int pixelHeight);
    // Reads the root element (see SpriteInfo).
    static Info Parse(const std::string& svg);

private:
    SDL_Renderer* renderer_;
    std::string dir_;
    std::map<std::string, Info> infos_;
    std::map<std::pair<std::string, int>, SDL_Texture*> textures_;
    std::map<std::tuple<std::string, int, int>, SDL_Texture*> exact_;
    std::map<SDL_Texture*, std::pair<int, int>> rows_;
    size_t generation_ = 0;
    SDL_Texture* Rasterise(const std::string& name, const Info& info, int width, int height);
    void Clear();
};
