#include "platform/web/WebFrontEnd.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "TovrenSdk/Core/Pref/EncryptUtils.h"
#include "TovrenSdk/TovrenConfig.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "game/economy/GameManager.h"
#include "game/match/PlayerController.h"
#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/LevelIndex.h"
#include "platform/MainThread.h"
#include "platform/World.h"
#include "platform/sdl/SdlOverlay.h"
#include "platform/sdl/Viewport.h"
#include "platform/ui/UI.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebBridge.h"
#include "platform/web/WebRenderer.h"

extern "C" {
int th_js_canvas_width();
int th_js_canvas_height();
double th_js_pixel_ratio();
void th_js_first_frame(double ms);
void th_js_frame_time(double ms);
}

namespace {

struct Page {
    World* world = nullptr;
    std::unique_ptr<WebRenderer> renderer;
    std::unique_ptr<WebAudio> audio;
    SdlOverlay overlay;
    Viewport view;
    int width = 0, height = 0;
    double last = 0, started = 0;
    bool first = true;
    bool hidden = false;
    bool overlayHasPointer = false;
    std::string scene;
};

Page& P() {
    static Page page;
    return page;
}

void Resize() {
    Page& p = P();
    int w = std::max(1, th_js_canvas_width()), h = std::max(1, th_js_canvas_height());
    if (w == p.width && h == p.height)
        return;
    p.width = w;
    p.height = h;
    p.view = Viewport::Letterbox(w, h);
    p.world->SetScreenSize(p.view.w, p.view.h);
}

void Frame() {
    Page& p = P();
    if (p.hidden)
        return;
    World& world = *p.world;
    Resize();
    double now = emscripten_get_now();
    double dt = std::clamp((now - p.last) / 1000.0, 0.0, 0.1);
    p.last = now;
    p.overlay.Update(dt);
    world.Frame(dt);
    p.audio->Sync();
    p.overlay.FollowSimulatedBanner(
        {Tovren::TovrenConfig::CONFIG.maxBannerBottom, Tovren::TovrenConfig::CONFIG.maxBannerTop});
    p.renderer->Draw(world, p.width, p.height, p.view, &p.overlay);
    if (world.activeSceneName() != p.scene) {
        p.scene = world.activeSceneName();
        Debug::Log("Scene \"" + p.scene + "\"");
    }
    th_js_frame_time(emscripten_get_now() - now);
    if (p.first) {
        p.first = false;
        th_js_first_frame(now - p.started);
    }
}

// Game-view pixels (origin bottom-left) to CSS pixels of the page.
nlohmann::json CssPoint(Vector2 screen) {
    Page& p = P();
    double ratio = std::max(0.1, th_js_pixel_ratio());
    return {{"x", (p.view.x + screen.x) / ratio}, {"y", (p.view.y + p.view.h - screen.y) / ratio}};
}

nlohmann::json WorldPoint(Vector3 world) {
    Camera* camera = Camera::main();
    if (!camera)
        return nullptr;
    Vector3 s = camera->WorldToScreenPoint(world);
    Page& p = P();
    if (s.x < 0 || s.y < 0 || s.x > p.view.w || s.y > p.view.h)
        return nullptr;
    return CssPoint({s.x, s.y});
}

Player* Hero() {
    for (Player* hero : FindObjectsOfType<Player>()) return hero;
    return nullptr;
}

const std::string& Answer(const nlohmann::json& j) {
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
    Vector2 screen = p.view.ToScreen({x, y});
    try {
        if (kind == 0) {
            Vector2 canvas = Canvas::ScreenToCanvas(screen, p.view.w, p.view.h, SdlOverlay::kCanvas);
            p.overlayHasPointer = p.overlay.PointerDown(canvas);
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
    if (p.hidden)
        WebBridge::SaveDataFolder();
    else
        p.last = emscripten_get_now();
}

EMSCRIPTEN_KEEPALIVE const char* th_web_state() {
    nlohmann::json j;
    Page& p = P();
    j["scene"] = p.world ? p.world->activeSceneName() : "";
    j["level"] = LevelIndex::Number(LevelIndex::Stored());
    Player* hero = Hero();
    j["heroStrength"] = hero ? nlohmann::json(hero->maxHp) : nlohmann::json(nullptr);
    bool ready = false;
    if (hero) {
        PlayerController* pc = hero->playerController.get();
        bool busy = pc && (pc->isAttacking || pc->isPickup || pc->isWinning || pc->isDead || pc->isSlap);
        ready = hero->canDrag && !busy && !hero->isDragged;
    }
    j["heroReady"] = ready;
    GameManager* wallet = GameManager::Instance.get();
    j["coins"] = wallet ? wallet->Coins : 0;
    j["gems"] = wallet ? wallet->Gems : 0;
    return Answer(j).c_str();
}

EMSCRIPTEN_KEEPALIVE const char* th_web_drop_point(int tower, int floor) {
    GameObject* level = GameObject::FindWithTag("LevelPrefab");
    if (!level || tower < 0 || floor < 0 || tower >= level->transform.childCount())
        return Answer(nullptr).c_str();
    Tower* t = level->transform.GetChild(tower)->gameObject()->GetComponent<Tower>();
    if (!t || floor >= static_cast<int>(t->floor.size()) || !t->floor[static_cast<size_t>(floor)])
        return Answer(nullptr).c_str();
    GameObject* f = t->floor[static_cast<size_t>(floor)].get();
    // A floor's drop point is its first child; a finger lets go a little above it, on the floor.
    if (f->transform.childCount() == 0)
        return Answer(nullptr).c_str();
    return Answer(WorldPoint(f->transform.GetChild(0)->position() + Vector3(0.0f, 0.6f, 0.0f))).c_str();
}

// The stored form of a preference value, for checking it matches the desktop build's.
EMSCRIPTEN_KEEPALIVE const char* th_web_encrypt(const char* text) {
    static std::string out;
    try {
        out = Tovren::Core::Pref::EncryptUtils::Encrypt(text);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("encrypt: ") + e.what());
        out.clear();
    }
    return out.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* th_web_hero_point() {
    Player* hero = Hero();
    return Answer(hero ? WorldPoint(hero->transform().position() + Vector3(0.0f, 0.6f, 0.0f)) : nullptr)
        .c_str();
}

// A button's centre, found by its object's name among the active, interactable buttons.
EMSCRIPTEN_KEEPALIVE const char* th_web_button_point(const char* name) {
    Page& p = P();
    for (Button* b : FindObjectsOfType<Button>()) {
        GameObject* o = b->gameObject();
        if (o->name != name || !o->activeInHierarchy() || !b->enabled() || !b->interactable)
            continue;
        Canvas* canvas = o->GetComponentInParent<Canvas>();
        if (!canvas)
            continue;
        Vector2 reference = canvas->referenceResolution;
        float scale = Canvas::ScaleFor(p.view.w, p.view.h, reference);
        Vector2 offset{(p.view.w - reference.x * scale) * 0.5f, (p.view.h - reference.y * scale) * 0.5f};
        Vector3 c = o->transform.position();
        return Answer(CssPoint({offset.x + c.x * scale, offset.y + c.y * scale})).c_str();
    }
    return Answer(nullptr).c_str();
}
}

namespace WebFrontEnd {

void Run(World& world, const std::string& assetsDir) {
    Page& p = P();
    p.world = &world;
    p.started = emscripten_get_now();
    p.renderer = std::make_unique<WebRenderer>(assetsDir);
    p.audio = std::make_unique<WebAudio>();
    Resize();
    p.last = emscripten_get_now();
    emscripten_set_main_loop(Frame, 0, false);
}

}  // namespace WebFrontEnd
