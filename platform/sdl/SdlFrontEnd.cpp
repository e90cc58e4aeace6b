#include "platform/sdl/SdlFrontEnd.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/World.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/UI.h"

namespace {

// Whether the renderer's OpenGL driver is one that draws with the CPU (as under a virtual
// display): Mesa's llvmpipe and softpipe, or any driver calling itself a software rasteriser.
bool RunsOnCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // SDL's GL back ends share this prefix (opengl, opengles2), so a Direct3D, Metal or software
    // renderer leaves here before GL is asked anything.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time, so no GL library has to be linked. The call below needs a current GL
    // context, which creating the renderer has set up.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned kRenderer = 0x1F01;  // GL_RENDERER
    const unsigned char* name = getString ? getString(kRenderer) : nullptr;
    if (!name)
        return false;
    std::string driver(reinterpret_cast<const char*>(name));
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char can hold.
    for (auto& c : driver) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return driver.find("llvmpipe") != std::string::npos || driver.find("softpipe") != std::string::npos ||
           driver.find("software") != std::string::npos;
}

}  // namespace

struct SdlFrontEnd::Impl {
    FrontEndOptions options;
    std::string assets;
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
    double startup = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<SdlAudio> audio;
    SdlOverlay overlay;
    bool minimised = false;
    bool overlayHasPointer = false;

    ~Impl() {
        // Order matters: the SdlRenderer destroys textures that belong to sdl, so it must go
        // before sdl, and sdl before its window. Left to the members' own destruction, it would
        // run after this body, too late.
        renderer.reset();
        audio.reset();
        if (sdl)
            SDL_DestroyRenderer(sdl);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        // The last one out lets go of everything SDL still holds.
        if (SDL_WasInit(0) == 0)
            SDL_Quit();
    }

    // The world's screen is the whole drawable area; the safe area is given in window
    // coordinates and scaled with it (HiDPI).
    void Resize(World& world) {
        int w = 0, h = 0, ww = 1, wh = 1;
        SDL_GetRendererOutputSize(sdl, &w, &h);
        SDL_GetWindowSize(window, &ww, &wh);
        world.SetScreenSize(w, h);
        const float kx = static_cast<float>(w) / static_cast<float>(std::max(1, ww));
        const float ky = static_cast<float>(h) / static_cast<float>(std::max(1, wh));
        const ScreenInsets& in = options.safeArea;
        world.SetSafeArea({in.left * kx, in.bottom * ky, in.right * kx, in.top * ky});
    }

    // Window coordinates (what mouse events carry) to drawable pixels (HiDPI may differ).
    Vector2 Drawable(int x, int y) const {
        // In a window 540 wide with 1080 drawable pixels, x = 100 becomes 100 * 1080 / 540 = 200.
        // The max below keeps a zero window size from dividing by zero.
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(sdl, &dw, &dh);
        return {static_cast<float>(x) * dw / std::max(1, ww), static_cast<float>(y) * dh / std::max(1, wh)};
    }

    void Pointer(World& world, Uint32 type, int x, int y) {
        const ScreenFit fit = world.screen();
        Vector2 screen = fit.FromTopLeft(Drawable(x, y));
        if (type == SDL_MOUSEBUTTONDOWN) {
            overlayHasPointer = overlay.PointerDown(fit.ToCanvas(screen, SdlOverlay::kCanvas), fit);
            if (!overlayHasPointer)
                world.PointerDown(screen);
        } else if (type == SDL_MOUSEMOTION) {
            if (!overlayHasPointer)
                world.PointerMove(screen);
        } else if (type == SDL_MOUSEBUTTONUP) {
            if (!overlayHasPointer)
                world.PointerUp(screen);
            overlayHasPointer = false;
        }
    }

    // A software renderer draws into the window's own pixels, which can be sent in parts.
    void Present() {
        SDL_RendererInfo info;
        const auto& areas = renderer->lastFrame().areas;
        if (areas.empty() || SDL_GetRendererInfo(sdl, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) {
            SDL_RenderPresent(sdl);
            return;
        }
        std::vector<SDL_Rect> rects;
        for (const auto& a : areas) rects.push_back({a.x, a.y, a.w, a.h});
        SDL_RenderFlush(sdl);
        if (SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) != 0)
            SDL_RenderPresent(sdl);
    }

    // False when the window was closed.
    bool Events(World& world) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    return false;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            Resize(world);
                            renderer->Invalidate();
                            break;
                        case SDL_WINDOWEVENT_EXPOSED:
                            renderer->Invalidate();
                            break;
                        case SDL_WINDOWEVENT_MINIMIZED:
                            if (!minimised)
                                world.SetApplicationPaused(true);
                            minimised = true;
                            break;
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_MAXIMIZED:
                            if (minimised)
                                world.SetApplicationPaused(false);
                            minimised = false;
                            break;
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            world.SetApplicationFocus(false);
                            break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                            world.SetApplicationFocus(true);
                            break;
                        default:
                            break;
                    }
                    break;
                // Touch arrives as mouse events too (SDL's default), in window coordinates.
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT)
                        Pointer(world, e.type, e.button.x, e.button.y);
                    break;
                case SDL_MOUSEMOTION:
                    Pointer(world, e.type, e.motion.x, e.motion.y);
                    break;
                // A phone's back key arrives as AC_BACK.
                case SDL_KEYDOWN:
                    if (!e.key.repeat &&
                        (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                        world.BackKey();
                    break;
                default:
                    break;
            }
        }
        return true;
    }
};

SdlFrontEnd::SdlFrontEnd(FrontEndOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->assets =
        impl_->options.assetsDir.empty() ? std::string(TH_DEFAULT_ASSETS_DIR) : impl_->options.assetsDir;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("Cannot open a window (is there a display?): ") +
                                 SDL_GetError());
    // The high-DPI flag lets the drawable have more pixels than the window has units, which is why
    // Drawable rescales mouse positions.
    impl_->window =
        SDL_CreateWindow(impl_->options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(90, impl_->options.width), std::max(160, impl_->options.height),
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // A throw here still destroys impl_, an already built member, so ~Impl releases whatever
    // exists by then.
    if (!impl_->window)
        throw std::runtime_error(std::string("Cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(impl_->window, 180, 320);
    impl_->sdl = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED);
    if (impl_->sdl && RunsOnCpu(impl_->sdl)) {
        // A graphics driver that rasterises on the CPU costs more than our own software path,
        // which also writes straight to the window instead of through a texture.
        SDL_DestroyRenderer(impl_->sdl);
        // Cleared so that the fallback below creates the software renderer, the same path as when
        // acceleration was not available at all.
        impl_->sdl = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!impl_->sdl)
        impl_->sdl = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl_->sdl)
        throw std::runtime_error(std::string("Cannot draw in the window: ") + SDL_GetError());
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(impl_->sdl, &info) == 0)
        Debug::Log(std::string("Drawing with SDL's ") + info.name + " renderer");
    impl_->renderer = std::make_unique<SdlRenderer>(impl_->sdl, impl_->assets);
    if (impl_->options.audio)
        impl_->audio = std::make_unique<SdlAudio>(FileUtil::Join(impl_->assets, "sounds"));
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
SdlFrontEnd::~SdlFrontEnd() = default;

SdlOverlay& SdlFrontEnd::overlay() {
    return impl_->overlay;
}
SdlRenderer& SdlFrontEnd::renderer() {
    return *impl_->renderer;
}
double SdlFrontEnd::startupSeconds() const {
    return impl_->startup;
}

int SdlFrontEnd::Run(World& world) {
    Impl& m = *impl_;
    m.Resize(world);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool first = true;
    while (true) {
        if (!m.Events(world))
            break;
        if (m.minimised) {
            // Nothing to show and the game is paused: wait for the window to come back.
            SDL_Delay(50);
            last = Clock::now();
            continue;
        }
        auto now = Clock::now();
        double dt = std::min(0.1, std::chrono::duration<double>(now - last).count());
        last = now;
        m.overlay.Update(dt);
        world.Frame(dt);
        if (m.audio)
            m.audio->Sync();
        // A frame that looks like the last one is neither drawn nor shown again, and one drawn
        // again only in places is sent to the window only there.
        if (m.renderer->Draw(world, &m.overlay))
            m.Present();
        if (first) {
            first = false;
            m.startup = std::chrono::duration<double>(Clock::now() - m.created).count();
            Debug::Log("First frame after " + std::to_string(static_cast<int>(m.startup * 1000)) + " ms");
        }
        if (m.options.afterFrame && !m.options.afterFrame(world))
            break;
        if (world.quitRequested())
            break;
        int fps = world.targetFrameRate > 0 ? world.targetFrameRate : 60;
        double budget = 1.0 / fps - std::chrono::duration<double>(Clock::now() - now).count();
        if (budget > 0.001)
            SDL_Delay(static_cast<Uint32>(budget * 1000));
    }
    // A phone pauses an app before it is closed, and the game saves its player data on that
    // pause; closing the window goes the same way so nothing of the session is lost.
    if (!m.minimised)
        world.SetApplicationPaused(true);
    world.Quit();
    if (m.audio)
        m.audio->StopAll();
    return 0;
}
