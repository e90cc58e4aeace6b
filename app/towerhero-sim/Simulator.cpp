#include "app/towerhero-sim/Simulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TovrenSdk/TovrenConfig.h"
#include "app/OptionValue.h"
#include "app/ServedLevels.h"
#include "content/LevelFile.h"
#include "game/battlefield/Battle.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "game/economy/GameManager.h"
#include "game/match/BattleController.h"
#include "game/match/LvManager.h"
#include "game/match/PlayView.h"
#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/World.h"

namespace {

// Divided by the frame step to get the number of pointer moves: a step of 0.04 s gives 7.5, cut to
// 7.
constexpr double kDragSeconds = 0.3;
constexpr double kWaitLimit = 30.0;     // no hero stays busy this long
constexpr double kSettleSeconds = 0.3;  // every fight has begun by then

struct Session {
    World& world;
    double maxSeconds;
    std::optional<std::string> ended;  // the end scene, once asked for
    // Strength and coins are the values last seen. Frame leaves them alone once the hero or the
    // manager is gone, so the result can still be filled in after the level has ended.
    float lastStrength = 0;
    int lastCoins = 0;
    std::vector<double>* frameTimes = nullptr;  // microseconds per Step(), when profiling

    Player* hero() { return Player::Instance.get(); }

    // One frame; notices an end scene before it replaces the level.
    void Frame() {
        // The clock brackets world.Step() alone, so the bookkeeping below is not part of the
        // measured time.
        if (frameTimes) {
            const auto start = std::chrono::steady_clock::now();
            world.Step();
            frameTimes->push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        } else {
            world.Step();
        }
        if (Player* p = hero())
            lastStrength = p->maxHp;
        if (GameManager::Instance)
            lastCoins = GameManager::Instance->Coins;
        // The first Win or Lose is kept and later ones are ignored; requests for other scenes do
        // not end the run.
        if (!ended && world.pendingScene() &&
            (*world.pendingScene() == "Win" || *world.pendingScene() == "Lose"))
            ended = *world.pendingScene();
    }

    bool Over() const { return ended.has_value() || world.time() >= maxSeconds; }

    // Steps frames until ready() holds, for at most limit seconds of game time. A condition that
    // already holds costs no frame, and the last line catches one that came true on the final
    // frame. Once the run is over it answers false, whatever ready() would say.
    bool Until(const std::function<bool()>& ready, double limit) {
        double until = world.time() + limit;
        while (!Over() && world.time() < until) {
            if (ready())
                return true;
            Frame();
        }
        return !Over() && ready();
    }

    Vector2 ToScreen(Vector3 p) {
        Camera* camera = Camera::main();
        return camera ? Vector2(camera->WorldToScreenPoint(p)) : Vector2(p);
    }

    // The view has come to rest: the main camera has not moved or zoomed for a few frames.
    bool ViewAtRest() {
        Camera* camera = Camera::main();
        if (!camera)
            return true;
        Vector3 at = camera->transform().position();
        float size = camera->orthographicSize;
        auto* brain = camera->GetComponent<CameraBrain>();
        // Exact comparison is intended: any movement, however small, restarts the count. The third
        // unchanged look in a row gives true, so this must be asked once per frame to mean three
        // frames.
        bool still = at == lastCameraAt && size == lastCameraSize && !(brain && brain->IsBlending());
        lastCameraAt = at;
        lastCameraSize = size;
        stillFrames = still ? stillFrames + 1 : 0;
        return stillFrames >= 3;
    }
    Vector3 lastCameraAt{0.0f};
    float lastCameraSize = 0;
    int stillFrames = 0;
};

// Where a player would see the point now: "" when he can touch it, else what is in the way.
std::string Unreachable(Vector3 world) {
    // PlayView::Reachable alone decides; the rest only finds words for a refusal. A point whose
    // projection lies within the screen, edges included, is put down to the interface, so on a
    // screen 1080 wide x = 1080 still counts as on screen.
    if (PlayView::Reachable(world))
        return "";
    Camera* camera = Camera::main();
    World* w = World::current();
    if (!camera || !w)
        return "there is no camera";
    Vector3 p = camera->WorldToScreenPoint(world);
    bool onScreen = p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(w->screenWidth()) &&
                    p.y <= static_cast<float>(w->screenHeight());
    return onScreen ? "under the interface" : "off screen";
}

}  // namespace

std::vector<SimDrop> ParseDrops(const std::string& text) {
    try {
        return DropList::Parse(text);
    } catch (const std::invalid_argument& e) {
        throw SimInputError(e.what());
    }
}

std::pair<int, int> ParseScreen(const std::string& text) {
    if (auto size = OptionValue::ScreenSize(text))
        return *size;
    throw SimInputError("bad screen size \"" + text + "\": expected WIDTHxHEIGHT in pixels, e.g. 1080x1920");
}

std::string SimResult::Json() const {
    nlohmann::ordered_json out;
    out["result"] = result;
    out["scene"] = scene;
    out["heroStrength"] = heroStrength;
    // Rounded to milliseconds, so 12.34567 is written as 12.346.
    out["gameTime"] = std::round(gameTime * 1000.0) / 1000.0;
    out["coins"] = coins;
    out["drops"] = nlohmann::ordered_json::array();
    for (auto& d : drops) out["drops"].push_back({{"target", d.target}, {"strengthAfter", d.strengthAfter}});
    // These two keys appear only for this result, and frameUs only for a profiled run, so readers
    // of the JSON must treat them as optional.
    if (result == "unreachable") {
        out["unreachable"] = unreachable;
        out["why"] = why;
    }
    if (frameUs) {
        auto us = [](double v) { return std::round(v * 10.0) / 10.0; };
        out["frameUs"] = {{"p50", us(frameUs->p50)}, {"p99", us(frameUs->p99)}, {"max", us(frameUs->max)}};
    }
    return out.dump();
}

namespace {

// What a run sets for itself, put back when it ends, by an error too, so a caller that runs
// several levels (the level tools, the tests) finds its own ads setting and level list again.
class RunScope {
public:
    explicit RunScope(const std::optional<std::string>& levelFile)
        : config_(Tovren::TovrenConfig::CONFIG), levels_(Levels(levelFile)) {
        // Ads answer at once in free mode, so no simulated ad holds up the run.
        Tovren::TovrenConfig config = config_;
        config.freeAds = true;
        Tovren::TovrenConfig::CONFIG = config;
    }
    ~RunScope() { Tovren::TovrenConfig::CONFIG = config_; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    static std::unique_ptr<LevelFile::ScopedLevelList> Levels(const std::optional<std::string>& file) {
        return file ? std::make_unique<LevelFile::ScopedLevelList>(std::vector<std::string>{*file})
                    : std::make_unique<LevelFile::ScopedLevelList>();
    }
    Tovren::TovrenConfig config_;
    std::unique_ptr<LevelFile::ScopedLevelList> levels_;
};

}  // namespace

SimResult Simulate(const SimOptions& options) {
    if (options.levelFile) {
        try {
            LevelFile::Load(*options.levelFile);
        } catch (const LevelFileError& e) {
            throw SimInputError(e.what());
        }
    }
    RunScope scope(options.levelFile);
    if (!options.levelFile && !options.server) {
        const auto files = LevelFile::ListFolder(LevelFile::DefaultFolder());
        int count = static_cast<int>(files.size());
        if (!options.index || *options.index < 0 || *options.index >= count)
            throw SimInputError("level index out of range: there are " + std::to_string(count) +
                                " levels (0 to " + std::to_string(count - 1) + ")");
        // A rejected file keeps its index (the game passes over it); asked for by its index, it
        // is named rather than another level played in its stead.
        try {
            LevelFile::Load(files[static_cast<size_t>(*options.index)]);
        } catch (const LevelFileError& e) {
            throw SimInputError("level index " + std::to_string(*options.index) + ": " + e.what());
        }
    }

    World world(WorldOptions{.dataDir = options.dataDir,
                             .seed = options.seed,
                             .screenWidth = options.screenWidth,
                             .screenHeight = options.screenHeight});
    if (options.server && !options.levelFile) {
        const auto outcome = ServedLevels::Play(
            LevelSet::Address(*options.server,
                              options.appId.value_or(Tovren::TovrenConfig::CONFIG.tovrenAppId)),
            std::chrono::seconds(5));
        const int count = static_cast<int>(outcome.files.size());
        if (!options.index || *options.index < 0 || *options.index >= count)
            throw SimInputError("level index out of range: there are " + std::to_string(count) +
                                " levels (0 to " + std::to_string(count - 1) + ")");
    }
    PlayerPrefs::SetInt("Level", options.levelFile ? 0 : *options.index);
    world.LoadSceneNow("Playing Scene");
    Session s{world, options.maxSeconds};
    std::vector<double> frameTimes;
    if (options.profile)
        s.frameTimes = &frameTimes;

    // Decline the weapon offer, as a player who wants to play would.
    if (GameObject* offer = GameObject::FindWithTag("AdsWeapon"))
        offer->SetActive(false);

    auto* match = FindObjectOfType<BattleController>();
    auto* levels = FindObjectOfType<LvManager>();
    // Play has begun once the level manager raised `start` and any camera review is over.
    s.Until(
        [&] {
            if (!levels || levels->canMove || !match)
                return false;
            // Levels of more than two towers, and boss levels, open with a camera review.
            bool reviewed = match->tower.size() > 2 || match->boss;
            return !reviewed || (!match->start && !match->reviewing());
        },
        kWaitLimit);

    SimResult result;
    GameObject* level = GameObject::FindWithTag("LevelPrefab");
    for (const SimDrop& drop : options.drops) {
        if (s.Over())
            break;
        // A player waits for the hero to be free and the view to come to rest.
        if (!s.Until([&] { return s.ViewAtRest() && PlayView::HeroFree(); }, kWaitLimit))
            break;
        std::string target = std::to_string(drop.tower) + ":" + std::to_string(drop.floor);
        if (!level || drop.tower >= level->transform.childCount())
            throw SimInputError("drop " + target + ": the level has " +
                                std::to_string(level ? level->transform.childCount() : 0) + " towers");
        Tower* tower = level->transform.GetChild(drop.tower)->gameObject()->GetComponent<Tower>();
        if (!tower || drop.floor >= static_cast<int>(tower->floor.size()))
            throw SimInputError("drop " + target + ": tower " + std::to_string(drop.tower) + " has " +
                                std::to_string(tower ? tower->floor.size() : 0) + " floors now");
        GameObject* floor = tower->floor[static_cast<size_t>(drop.floor)].get();
        // A floor's drop point is its first child.
        Transform* point =
            floor && floor->transform.childCount() > 0 ? floor->transform.GetChild(0) : nullptr;
        if (!point)
            throw SimInputError("drop " + target + ": that floor has no drop point");

        // Press on the hero, carry him over about 0.3 s, let go where his feet go onto the point;
        // both only where the screen shows them.
        Player& hero = *s.hero();
        Vector3 from = hero.transform().position() + PlayView::Grip();
        Vector3 to = point->position() + PlayView::Grip();
        std::string why = Unreachable(from);
        why = why.empty() ? "" : "the hero is " + why;
        if (why.empty() && !(why = Unreachable(to)).empty())
            why = "floor " + target + " is " + why;
        if (!why.empty() && options.onScreen) {
            result.result = "unreachable";
            result.unreachable = target;
            result.why = why;
            break;
        }
        world.PointerDown(s.ToScreen(from));
        s.Frame();
        int frames = std::max(1, static_cast<int>(kDragSeconds / world.options().frameStep));
        for (int i = 1; i <= frames; ++i) {
            world.PointerMove(
                s.ToScreen(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames))));
            s.Frame();
        }
        world.PointerUp(s.ToScreen(to));
        s.Frame();
        // A fight begins within a few physics steps of the drop (a floor moving away first can
        // delay it by one); it has settled when he is free again, or the level has ended.
        const double settled = world.time() + kSettleSeconds;
        s.Until([&] { return world.time() >= settled; }, kSettleSeconds + 1.0);
        s.Until([&] { return PlayView::HeroFree(); }, kWaitLimit);
        result.drops.push_back({target, s.lastStrength});
    }

    if (result.result.empty()) {
        while (!s.Over()) s.Frame();
        result.result = !s.ended ? "timeout" : *s.ended == "Win" ? "win" : "lose";
    }
    result.scene = s.ended.value_or(world.activeSceneName());
    result.heroStrength = s.lastStrength;
    result.gameTime = world.time();
    result.coins = s.lastCoins;
    if (options.profile && !frameTimes.empty()) {
        std::sort(frameTimes.begin(), frameTimes.end());
        auto at = [&](double q) {
            return frameTimes[std::min(frameTimes.size() - 1,
                                       static_cast<std::size_t>(q * static_cast<double>(frameTimes.size())))];
        };
        result.frameUs = SimResult::FrameTimes{at(0.50), at(0.99), frameTimes.back()};
    }
    return result;
}
