#pragma once
// The runtime instance: scenes, the frame loop, time, input, contacts, routines and tweens.
// One world is current at a time (the front end's, a tool's or a test's). Every frame runs:
//
//  1. a pending scene load completes (objects created, Awake in creation order);
//  2. main-thread work posted by other threads, then pointer input (UI first, then the
//     topmost contact shape under the pointer: OnMouseDown, OnMouseDrag every frame while
//     held, OnMouseUp);
//  3. Start for components not yet started;
//  4. fixed steps of fixedDeltaTime accumulated from scaled time (at most 8): FixedUpdate,
//     trigger contacts, then routines waiting on the fixed step;
//  5. Update;  6. routines waiting on a frame or on seconds;
//  7. tweens and delayed calls (scaled, then unscaled), in start order;
//  8. LateUpdate, then the camera brain;  9. deferred destroys.
//
// Within a phase, components run in scene order (depth-first, then component order) unless a
// class asks for an ExecutionOrder.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/Coroutine.h"
#include "platform/Object.h"
#include "platform/Physics2D.h"
#include "platform/ScreenFit.h"

class PlayerPrefs;
class DataFolderLock;
class CameraBrain;
class AudioPlayLog;
namespace detail {
struct TweenState;
}

struct WorldOptions {
    // Persistent data path; a fresh temporary folder when empty. A world given a folder holds
    // its lock (DataFolderLock) for as long as it lives: a second world given the same folder,
    // in this process or another, throws DataFolderInUse.
    std::string dataDir;
    std::string assetsDir;  // packaged data; the build's assets folder when empty
    uint64_t seed = 1;
    int screenWidth = 1080;
    int screenHeight = 1920;
    ScreenInsets safeArea;          // none unless the front end knows of a notch or a home bar
    double frameStep = 1.0 / 60.0;  // what Step() advances
    std::string version = "1.0";
    std::string identifier = "com.tovren.towerhero";
};

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }

private:
    friend class World;
    float progress_ = 0.0f;
    bool done_ = false;
    int framesLeft_ = 0;
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current();
    const WorldOptions& options() const { return options_; }

    // ---- scenes ----
    using SceneBuilder = std::function<void()>;
    // The program's scenes, registered once at start-up by the content layer.
    static void RegisterScene(const std::string& name, SceneBuilder builder);
    // A scene of this world alone (a test's or a tool's own): it shadows a registered scene of the
    // same name and goes with the world, so nothing its builder captures can be called after it.
    void AddScene(const std::string& name, SceneBuilder builder);
    // Whether the current world can load `name`: one of its own scenes or a registered one.
    static bool SceneExists(const std::string& name);
    // Takes effect at the start of the next frame.
    void RequestScene(const std::string& name);
    std::shared_ptr<AsyncOperation> RequestSceneAsync(const std::string& name, int frames = 4);
    // Loads now (tools and tests).
    void LoadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return activeScene_; }
    // The scene that will load at the start of the next frame, if one was asked for.
    const std::optional<std::string>& pendingScene() const { return pendingScene_; }
    int sceneLoadCount() const { return sceneLoads_; }
    void KeepAcrossLoads(GameObject* object);

    // ---- frames ----
    void Frame(double deltaSeconds);
    void Step(int frames = 1);
    void RunFor(double seconds);
    // Steps until `done` holds (checked after each frame) or `maxSeconds` of game time pass.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds);

    // ---- time ----
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    int frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    // ---- input (screen pixels, origin bottom-left) ----
    void PointerDown(Vector2 screen);
    void PointerMove(Vector2 screen);
    void PointerUp(Vector2 screen);
    Vector2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerPressedThisFrame() const { return pressedThisFrame_; }
    bool pointerReleasedThisFrame() const { return releasedThisFrame_; }
    // The press under way no longer clicks its button on release (it became a scroll).
    void CancelButtonPress();
    // The back key (Escape on a desktop, a phone's back key): seen by the frame after it came.
    void BackKey() { backQueued_ = true; }
    bool backPressedThisFrame() const { return backPressedThisFrame_; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height);
    void SetSafeArea(const ScreenInsets& insets) { safeArea_ = insets; }
    // The screen with its safe area: where the world and the interface go on it.
    ScreenFit screen() const { return {screenWidth_, screenHeight_, safeArea_}; }

    // ---- application ----
    void SetApplicationPaused(bool paused);
    void SetApplicationFocus(bool focused);
    void Quit();
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    int targetFrameRate = -1;
    // A front end that still fetches or decodes its pictures and sounds after its first frame
    // (the browser) says so, and says when it is done; the splash then holds for that rather
    // than for a fixed time. Unset: everything was at hand before the first frame (the window).
    void SetFrontEndLoading(bool loading) { frontEndLoading_ = loading; }
    std::optional<bool> frontEndLoading() const { return frontEndLoading_; }

    // ---- services ----
    PlayerPrefs& prefs();
    // Stored data that could not be used as it was (the settings store, the player record):
    // the menu tells the player once a run. `notSaved`: that file is left as it was and not
    // written this run, so what is played now is not kept.
    struct DataProblem {
        std::string file;
        bool notSaved = false;
    };
    void ReportDataProblem(const std::string& file, bool notSaved);
    const std::vector<DataProblem>& dataProblems() const { return dataProblems_; }
    // Set once the player has been told.
    bool dataProblemsShown = false;
    // What this world's audio sources played (AudioSource::Log reads the current world's).
    AudioPlayLog& audioLog() { return *audioLog_; }
    // Tells worlds apart for as long as the program runs (an address may be reused).
    std::uint64_t serial() const { return serial_; }
    std::mt19937_64& random() { return random_; }

    // ---- used by the object model ----
    void AddRoot(std::shared_ptr<GameObject> object);
    std::shared_ptr<GameObject> TakeRoot(GameObject* object);
    const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }
    void MarkStructureChanged() { ++structureVersion_; }
    const std::vector<Component*>& OrderedComponents();
    void ScheduleDestroy(GameObject* object, double delay);
    void ScheduleDestroy(Component* component, double delay);
    void Wake(GameObject& root);  // Awake/OnEnable for a new tree
    void NotifyActiveChanged(GameObject& object, bool nowActive);
    void NotifyEnabledChanged(Component& component);
    Coroutine StartRoutine(Component& owner, IEnumerator routine);
    void StopRoutine(const Coroutine& routine);
    void StopRoutinesOf(const Component& owner);
    // Routines of `owner` that have not ended yet.
    int RoutineCount(const Component& owner) const;
    void AddTween(std::shared_ptr<detail::TweenState> tween);
    std::vector<std::shared_ptr<detail::TweenState>>& tweens() { return tweens_; }
    // Calls a hook, logging what it throws.
    void Invoke(Component& component, const char* hook, const std::function<void()>& call);

private:
    const SceneBuilder* FindScene(const std::string& name) const;
    void CompleteSceneLoad();
    void DispatchInput();
    void RunStarts();
    void RunFixedSteps(double scaledSeconds);
    void RunRoutines(detail::WaitKind kind);
    void RunTweens(float scaledDelta, float unscaledDelta);
    void RunDestroys();
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void ForEachComponent(const std::function<void(Component&)>& fn, bool startedOnly);
    // The lifecycle steps everything else is written with.
    void AwakeOnce(Component& c);
    void Enable(Component& c);   // OnEnable, if enabled and not told yet
    void Disable(Component& c);  // OnDisable, if told it was enabled
    void Deactivate(Component& c);
    void Teardown(Component& c);  // OnDestroy for one that woke; gone for good either way
    void ResumeRoutine(const std::shared_ptr<detail::RoutineState>& routine);

    WorldOptions options_;
    World* previous_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> roots_;
    std::set<const GameObject*> keepAcrossLoads_;
    std::map<std::string, SceneBuilder> ownScenes_;

    std::string activeScene_;
    std::optional<std::string> pendingScene_;
    std::shared_ptr<AsyncOperation> pendingAsync_;
    int sceneLoads_ = 0;

    uint64_t structureVersion_ = 1;
    uint64_t orderedVersion_ = 0;
    std::vector<Component*> ordered_;

    struct PendingDestroy {
        double at;  // game time
        std::weak_ptr<GameObject> object;
        std::weak_ptr<Component> component;
    };
    std::vector<PendingDestroy> destroys_;

    std::vector<std::shared_ptr<detail::RoutineState>> routines_;
    std::vector<std::shared_ptr<detail::TweenState>> tweens_;

    TriggerContacts contacts_;

    double time_ = 0, unscaledTime_ = 0, fixedAccumulator_ = 0;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, fixedDeltaTime_ = 0.02f, timeScale_ = 1;
    int frameCount_ = 0;
    bool inFixedStep_ = false;

    Vector2 pointer_{0.0f};
    bool pointerHeld_ = false, pressedThisFrame_ = false, releasedThisFrame_ = false;
    bool backQueued_ = false, backPressedThisFrame_ = false;
    enum class PointerEvent { Down, Move, Up };
    std::vector<std::pair<PointerEvent, Vector2>> pointerEvents_;
    std::weak_ptr<GameObject> pointerTarget_;
    std::weak_ptr<Component> pressedButton_;

    int screenWidth_, screenHeight_;
    ScreenInsets safeArea_;
    std::optional<bool> frontEndLoading_;
    bool quitRequested_ = false;
    bool building_ = false;  // a scene builder is running: wake its objects once it is done
    bool quitNotified_ = false;
    std::string tempDataDir_;

    std::unique_ptr<DataFolderLock> dataLock_;
    std::vector<DataProblem> dataProblems_;
    std::unique_ptr<PlayerPrefs> prefs_;
    std::unique_ptr<AudioPlayLog> audioLog_;
    std::uint64_t serial_;
    std::mt19937_64 random_;
};

namespace detail {
// The current world for the facades below; throws when there is none.
World& CurrentWorld();
}  // namespace detail

// Static facades over the current world, for game code.
struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static float unscaledTime();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static int frameCount();
    static float realtimeSinceStartup();
};

struct Input {
    static Vector3 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
};

struct Screen {
    static int width();
    static int height();
};

struct Application {
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static const std::string& version();
    static const std::string& identifier();
    static const std::string& persistentDataPath();
    static const std::string& assetsPath();
    static void Quit();
};

struct SceneManager {
    static void LoadScene(const std::string& name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static const std::string& ActiveSceneName();
};

// One seeded source for all game randomness. Integer ranges exclude their upper bound; floats
// lie in [min, max].
struct Random {
    static int Range(int minInclusive, int maxExclusive);
    static float Range(float min, float max);
    static float value();
    static void InitState(uint64_t seed);
};
