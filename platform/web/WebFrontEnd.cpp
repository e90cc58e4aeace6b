/*
 * Runs the game inside a web page: Run fills the one Page state and hands Frame to the browser's
 * loop, and the page calls the exported functions for pointer, back key, visibility and test
 * hooks. Each frame follows the canvas size, updates overlay and world, then syncs the audio and
 * draws, so sound and picture show the state just computed. The exported functions that need a
 * world return at once until Run has set it.
 */
#include "platform/web/WebFrontEnd.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/Debug.h"
#include "platform/JsonInput.h"
#include "platform/MainThread.h"
#include "platform/World.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/ui/UI.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebBridge.h"
#include "platform/web/WebRenderer.h"

extern "C" {
int th_js_canvas_width();
int th_js_canvas_height();
double th_js_pixel_ratio();
double th_js_safe_inset(int side);
void th_js_first_frame(double ms);
void th_js_frame_time(double ms);
}

namespace {

struct Page {
    World* world = nullptr;
    std::unique_ptr<WebRenderer> renderer;
    std::unique_ptr<WebAudio> audio;
    SdlOverlay overlay;
    int width = 0, height = 0;
    double last = 0, started = 0;
    bool first = true;
    bool hidden = false;
    bool overlayHasPointer = false;
    std::string scene;
    std::function<void(World&, SdlOverlay&)> beforeDraw;
    std::map<std::string, WebFrontEnd::Hook> hooks;
};

Page& P() {
    static Page page;
    return page;
}

// The page's safe area (CSS env(safe-area-inset-*), in canvas pixels) changes with its size,
// when the phone turns, so it is read when the size changes.
void Resize() {
    Page& p = P();
    // At least 1 each, while Page starts at 0 by 0, so the first call always passes the size on to
    // the world.
    int w = std::max(1, th_js_canvas_width()), h = std::max(1, th_js_canvas_height());
    if (w == p.width && h == p.height)
        return;
    const ScreenInsets safe{static_cast<float>(th_js_safe_inset(2)), static_cast<float>(th_js_safe_inset(1)),
                            static_cast<float>(th_js_safe_inset(3)), static_cast<float>(th_js_safe_inset(0))};
    p.width = w;
    p.height = h;
    p.world->SetScreenSize(w, h);
    p.world->SetSafeArea(safe);
}

void Frame() {
    Page& p = P();
    if (p.hidden)
        return;
    World& world = *p.world;
    Resize();
    double now = emscripten_get_now();
    // Limits a step to a tenth of a second: after a stall of 3 s the world moves on by 0.1, and a
    // clock that stepped back would give 0.
    double dt = std::clamp((now - p.last) / 1000.0, 0.0, 0.1);
    p.last = now;
    p.overlay.Update(dt);
    world.Frame(dt);
    p.audio->Sync();
    if (p.beforeDraw)
        p.beforeDraw(world, p.overlay);
    const bool drawn = p.renderer->Draw(world, &p.overlay);
    if (world.activeSceneName() != p.scene) {
        p.scene = world.activeSceneName();
        Debug::Log("Scene \"" + p.scene + "\"");
    }
    th_js_frame_time(emscripten_get_now() - now);
    // Reported once, on the first frame where Draw returns true, with the time since Run began.
    if (p.first && drawn) {
        p.first = false;
        th_js_first_frame(now - p.started);
    }
}

const std::string& Answer(const nlohmann::json& j) {
    // Static so that the pointer th_web_hook returns stays valid after it ends. The next hook call
    // overwrites the text, so the page must read it before then.
    static std::string text;
    text = j.dump();
    return text;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void th_web_pointer(int kind, float x, float y) {
    Page& p = P();
    if (!p.world)
        return;
    World& world = *p.world;
    const ScreenFit fit = world.screen();
    Vector2 screen = fit.FromTopLeft({x, y});
    try {
        if (kind == 0) {
            // Whoever takes the press keeps it: if the overlay does, the moves and the release
            // aren't passed to the world, which never saw the press.
            p.overlayHasPointer = p.overlay.PointerDown(fit.ToCanvas(screen, SdlOverlay::kCanvas), fit);
            if (!p.overlayHasPointer)
                world.PointerDown(screen);
        } else if (kind == 1) {
            if (!p.overlayHasPointer)
                world.PointerMove(screen);
        } else {
            if (!p.overlayHasPointer)
                world.PointerUp(screen);
            p.overlayHasPointer = false;
        }
    } catch (const std::exception& e) {
        Debug::LogError(std::string("pointer: ") + e.what());
    }
}

// The page has fetched the sounds and decoded the sprites the first frame did not need.
EMSCRIPTEN_KEEPALIVE void th_web_loaded() {
    Page& p = P();
    if (p.world)
        p.world->SetFrontEndLoading(false);
}

EMSCRIPTEN_KEEPALIVE void th_web_back() {
    Page& p = P();
    if (p.world)
        p.world->BackKey();
}

// A hidden tab is a phone's app in the background: the game pauses and saves, and what it
// saved goes to the browser's storage before the tab may be thrown away.
EMSCRIPTEN_KEEPALIVE void th_web_visibility(int hidden) {
    Page& p = P();
    if (!p.world || p.hidden == (hidden != 0))
        return;
    p.hidden = hidden != 0;
    p.world->SetApplicationPaused(p.hidden);
    p.world->SetApplicationFocus(!p.hidden);
    // Saved after the pause call, so what the game writes on pausing is included. On return the
    // clock restarts, or the hidden time would show up in the first step.
    if (p.hidden)
        WebBridge::SaveDataFolder();
    else
        p.last = emscripten_get_now();
}

// The page's test hooks, by name; `args` is a JSON array from the page.
EMSCRIPTEN_KEEPALIVE const char* th_web_hook(const char* name, const char* args) {
    // Unknown names, bad arguments and hooks that throw a standard exception are logged and
    // answered with the JSON text null.
    Page& p = P();
    auto hook = p.hooks.find(name ? name : "");
    if (hook == p.hooks.end()) {
        Debug::LogError(std::string("page hook: none named \"") + (name ? name : "") + "\"");
        return Answer(nullptr).c_str();
    }
    try {
        const nlohmann::json list = JsonInput::Parse(args ? args : "");
        if (!list.is_array())
            throw std::invalid_argument("the arguments are not a list");
        return Answer(hook->second(list)).c_str();
    } catch (const std::exception& e) {
        Debug::LogError("page hook " + hook->first + ": " + e.what());
        return Answer(nullptr).c_str();
    }
}
}

namespace WebFrontEnd {

void Run(World& world, const std::string& assetsDir, std::function<void(World&, SdlOverlay&)> beforeDraw) {
    Page& p = P();
    p.world = &world;
    p.beforeDraw = std::move(beforeDraw);
    p.started = emscripten_get_now();
    // What the first frame does not need comes after it (the page says when: th_web_loaded).
    world.SetFrontEndLoading(true);
    // Both must exist before the loop starts, as Frame uses them without a check.
    p.renderer = std::make_unique<WebRenderer>(assetsDir);
    p.audio = std::make_unique<WebAudio>();
    Resize();
    p.last = emscripten_get_now();
    // With false this returns at once instead of holding on to the caller's stack, so `world` must
    // outlive Run. A rate of 0 lets the browser's animation frames set the pace.
    emscripten_set_main_loop(Frame, 0, false);
}

void AddHook(const std::string& name, Hook hook) {
    P().hooks[name] = std::move(hook);
}

nlohmann::json PagePoint(float x, float y) {
    Page& p = P();
    if (x < 0 || y < 0 || x > static_cast<float>(p.width) || y > static_cast<float>(p.height))
        return nullptr;
    // Turns canvas pixels into the page's own: at a ratio of 3, x 300 becomes 100. The floor of
    // 0.1 keeps a ratio of 0 from dividing by zero.
    const double ratio = std::max(0.1, th_js_pixel_ratio());
    return {{"x", x / ratio}, {"y", y / ratio}};
}

}  // namespace WebFrontEnd
