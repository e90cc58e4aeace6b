#include "platform/sdl/SdlSpriteCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/Debug.h"
#include "platform/FileUtil.h"

namespace {

// Which rows hold a visible pixel, whether every pixel is fully opaque, and the bounds of the
// pixels at least half opaque (what reads as the figure; anti-aliased fringes do not count).
struct Coverage {
    int top = 0, bottom = 0;  // visible rows: [top, bottom)
    bool opaque = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-opaque pixels: [x0, x1) x [y0, y1); empty: none
};

constexpr Uint8 kHalfOpaque = 128;

Coverage Cover(SDL_Surface* surface) {
    Coverage c{0, surface->h, false, 0, 0, surface->w, surface->h};
    if (!surface->format->Amask) {
        c.opaque = true;
        return c;
    }
    if (surface->format->BytesPerPixel != 4 || SDL_LockSurface(surface) != 0)
        return c;
    bool opaque = true;
    int top = surface->h, bottom = 0;
    int x0 = surface->w, y0 = surface->h, x1 = 0, y1 = 0;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row =
            static_cast<const Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        bool seen = false;
        for (int x = 0; x < surface->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(reinterpret_cast<const Uint32*>(row)[x], surface->format, &r, &g, &b, &a);
            seen = seen || a != 0;
            opaque = opaque && a == 255;
            if (a >= kHalfOpaque) {
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = y + 1;
            }
        }
        if (seen) {
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    SDL_UnlockSurface(surface);
    c.opaque = opaque;
    if (bottom > top) {
        c.top = top;
        c.bottom = bottom;
    }
    c.x0 = x0, c.y0 = y0, c.x1 = x1, c.y1 = y1;
    return c;
}

// Rasterised at least this many pixels on its longer side to find what its art covers, so that
// the bounds are exact to well under a hundredth of the picture.
constexpr float kCoverPixels = 256.0f;

// Where the art of `svg` (a picture `pixels` in size) is at least half opaque, in its own pixels;
// left unset when it cannot be rasterised or nothing is.
void FindVisible(const std::string& svg, SpriteInfo& info) {
    const float k = std::max(1.0f, kCoverPixels / std::max(info.pixels.x, info.pixels.y));
    const int w = std::max(1, static_cast<int>(std::lround(info.pixels.x * k))),
              h = std::max(1, static_cast<int>(std::lround(info.pixels.y * k)));
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw)
        SDL_RWclose(rw);
    if (!surface)
        return;
    const Coverage c = Cover(surface);
    const float kx = info.pixels.x / static_cast<float>(surface->w),
                ky = info.pixels.y / static_cast<float>(surface->h);
    SDL_FreeSurface(surface);
    if (c.x1 <= c.x0 || c.y1 <= c.y0)
        return;
    info.visibleAt = {c.x0 * kx, c.y0 * ky};
    info.visibleSize = {(c.x1 - c.x0) * kx, (c.y1 - c.y0) * ky};
}

}  // namespace

SdlSpriteCache::SdlSpriteCache(SDL_Renderer* renderer, std::string spritesDir)
    : renderer_(renderer), dir_(std::move(spritesDir)) {}

SdlSpriteCache::~SdlSpriteCache() {
    Clear();
}

SdlSpriteCache::Info SdlSpriteCache::Parse(const std::string& svg) {
    Info info;
    static_cast<SpriteInfo&>(info) = SpriteInfo::Parse(svg);
    return info;
}

const SdlSpriteCache::Info& SdlSpriteCache::Lookup(const std::string& name) {
    auto it = infos_.find(name);
    if (it != infos_.end())
        return it->second;
    Info info;
    // Names come from game data; keep them inside the sprite folder.
    bool safe = !name.empty() && name.find('/') == std::string::npos &&
                name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
    if (safe) {
        auto read = FileUtil::Read(FileUtil::Join(dir_, name + ".svg"));
        if (read.text) {
            info = Parse(*read.text);
            info.svg = std::move(*read.text);
        } else if (!read.missing) {
            // Once per name: the answer is kept like any other.
            Debug::LogWarning("Sprites: " + read.Message());
        }
    }
    return infos_.emplace(name, std::move(info)).first->second;
}

const SdlSpriteCache::Info& SdlSpriteCache::LookupCovered(const std::string& name) {
    const Info& found = Lookup(name);
    Info& info = infos_.find(name)->second;
    if (found.found && !info.covered)
        FindVisible(info.svg, info);
    info.covered = true;
    return info;
}

// The step is a quarter of the largest power of two within the height, but at least 8. For 100 the
// power is 64, the step 16 and the bucket 112; for 300 they are 256, 64 and 320. Heights above
// 2048 get 2048.
int SdlSpriteCache::Bucket(int pixelHeight) {
    int h = std::clamp(pixelHeight, 8, 2048);
    int power = 1;
    while (power * 2 <= h) power *= 2;
    int step = std::max(8, power / 4);
    return std::min(2048, (h + step - 1) / step * step);
}

void SdlSpriteCache::Clear() {
    for (auto& [_, t] : textures_)
        if (t)
            SDL_DestroyTexture(t);
    for (auto& [_, t] : exact_)
        if (t)
            SDL_DestroyTexture(t);
    textures_.clear();
    exact_.clear();
    // Rows are keyed by pointer, and a freed address may come back for a new texture, so they must
    // go with the textures.
    rows_.clear();
    ++generation_;
}

SDL_Texture* SdlSpriteCache::Rasterise(const std::string& name, const Info& info, int width, int height) {
    // A level full of tweens asks for many sizes; start again rather than grow without bound.
    if (textureCount() > 800)
        Clear();
    // The stream reads the string in place, so info.svg must stay alive until it is closed.
    SDL_RWops* rw = SDL_RWFromConstMem(info.svg.data(), static_cast<int>(info.svg.size()));
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
    if (rw)
        SDL_RWclose(rw);
    SDL_Texture* texture = nullptr;
    if (surface) {
        texture = SDL_CreateTextureFromSurface(renderer_, surface);
        // Art with no see-through pixel (walls) is copied without blending, much the cheaper;
        // empty rows above and below are not drawn at all.
        Coverage c = Cover(surface);
        SDL_FreeSurface(surface);
        if (texture) {
            SDL_SetTextureBlendMode(texture, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            rows_[texture] = {c.top, c.bottom};
        }
    }
    if (!texture) {
        static std::set<std::string> reported;
        if (reported.insert(name).second)
            Debug::LogWarning("Sprite \"" + name + "\" could not be drawn: " + SDL_GetError());
    }
    return texture;
}

SDL_Texture* SdlSpriteCache::Texture(const std::string& name, int pixelHeight) {
    const Info& info = Lookup(name);
    if (!info.found)
        return nullptr;
    int bucket = Bucket(pixelHeight);
    auto key = std::make_pair(name, bucket);
    if (auto it = textures_.find(key); it != textures_.end())
        return it->second;
    // Keeps the proportions: a 50 by 100 sprite in bucket 112 becomes 56 wide.
    int width =
        std::max(1, static_cast<int>(std::lround(bucket * info.pixels.x / std::max(1.0f, info.pixels.y))));
    SDL_Texture* texture = Rasterise(name, info, width, bucket);
    // A null is stored as well, so a failed size is not tried again until Clear().
    textures_[key] = texture;
    return texture;
}

SDL_Texture* SdlSpriteCache::Exact(const std::string& name, int width, int height) {
    const Info& info = Lookup(name);
    if (!info.found || width < 1 || height < 1 || width > 4096 || height > 4096)
        return nullptr;
    auto key = std::make_tuple(name, width, height);
    if (auto it = exact_.find(key); it != exact_.end())
        return it->second;
    SDL_Texture* texture = Rasterise(name, info, width, height);
    exact_[key] = texture;
    return texture;
}

std::pair<int, int> SdlSpriteCache::VisibleRows(SDL_Texture* texture) const {
    auto it = rows_.find(texture);
    return it == rows_.end() ? std::pair<int, int>{0, 0} : it->second;
}
