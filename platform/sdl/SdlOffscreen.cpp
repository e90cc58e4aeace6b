/*
 * Draws world frames into a surface in memory and reads them back as single pixels or a PNG. The
 * constructor builds a chain in which the surface backs SDL's software renderer and SdlRenderer
 * draws through that. Render must run before the readers have a frame to return.
 */
#include "platform/sdl/SdlOffscreen.h"

#include <SDL.h>
#include <SDL_image.h>

#include <stdexcept>

#include "platform/Debug.h"
#include "platform/World.h"
#include "platform/sdl/SdlRenderer.h"

struct SdlOffscreen::Impl {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    // Runs in reverse order of creation, since SdlRenderer's textures belong to the SDL renderer,
    // which in turn draws into the surface. The null checks matter when the constructor throws
    // halfway.
    ~Impl() {
        renderer.reset();
        if (sdl)
            SDL_DestroyRenderer(sdl);
        if (surface)
            SDL_FreeSurface(surface);
    }
};

SdlOffscreen::SdlOffscreen(int width, int height, const std::string& assetsDir)
    : impl_(std::make_unique<Impl>()) {
    if (width <= 0 || height <= 0)
        throw std::runtime_error("Off-screen size must be positive, got " + std::to_string(width) + "x" +
                                 std::to_string(height));
    impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!impl_->surface)
        throw std::runtime_error(std::string("Cannot make an off-screen surface: ") + SDL_GetError());
    impl_->sdl = SDL_CreateSoftwareRenderer(impl_->surface);
    if (!impl_->sdl)
        throw std::runtime_error(std::string("Cannot make a software renderer: ") + SDL_GetError());
    std::string assets = assetsDir.empty() ? std::string(TH_DEFAULT_ASSETS_DIR) : assetsDir;
    // There is no window to take a pixel format from, so the surface's own is passed for the
    // backdrop texture.
    impl_->renderer = std::make_unique<SdlRenderer>(impl_->sdl, assets, impl_->surface->format->format);
}

SdlOffscreen::~SdlOffscreen() = default;

void SdlOffscreen::Render(World& world, const SdlOverlay* overlay) {
    impl_->renderer->Draw(world, overlay);
    // SDL may batch drawing commands; flushing puts them into the surface before SavePng or
    // PixelAt reads it.
    SDL_RenderFlush(impl_->sdl);
}

bool SdlOffscreen::SavePng(const std::string& path) const {
    if (IMG_SavePNG(impl_->surface, path.c_str()) != 0) {
        Debug::LogError("Cannot write " + path + ": " + IMG_GetError());
        return false;
    }
    return true;
}

SdlOffscreen::Rgba SdlOffscreen::PixelAt(int x, int y) const {
    SDL_Surface* s = impl_->surface;
    // Outside the surface the answer is all zeros, the same as a fully transparent black pixel.
    if (x < 0 || y < 0 || x >= s->w || y >= s->h)
        return {};
    // Rows are pitch bytes apart, which may exceed width x 4.
    const auto* row =
        static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * static_cast<size_t>(s->pitch);
    Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    Rgba p;
    SDL_GetRGBA(value, s->format, &p.r, &p.g, &p.b, &p.a);
    return p;
}

int SdlOffscreen::width() const {
    return impl_->surface->w;
}
int SdlOffscreen::height() const {
    return impl_->surface->h;
}
SdlRenderer& SdlOffscreen::renderer() {
    return *impl_->renderer;
}
