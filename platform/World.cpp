// The frame loop (the order is written out in World.h) and what it runs that belongs to no other
// module: scene loads, the lifecycle hooks, deferred destroys and tweens. Routines are scheduled
// in WorldRoutines.cpp, trigger contacts live with the shapes (Physics2D.cpp), pointer hits with
// the interface (ui/PointerHit.cpp), the static facades in Facades.cpp and Random.cpp.

#include "platform/World.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/Camera.h"
#include "platform/DataFolderLock.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/MainThread.h"
#include "platform/Physics2D.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "platform/RuntimeInternal.h"
#include "platform/ui/PointerHit.h"
#include "platform/ui/UI.h"

#ifndef TH_DEFAULT_ASSETS_DIR
// A build may define its own folder. This fallback is relative, so it depends on the directory the
// game is started from, and it serves only when WorldOptions names no assetsDir.
#define TH_DEFAULT_ASSETS_DIR "assets"
#endif

namespace {

// What World::current() hands out, null until a world is made. It owns nothing: the constructor
// sets it, and CurrentWorldScope swaps it for the length of a call.
World* g_current = nullptr;
std::uint64_t g_worldsMade = 0;
// Slack in seconds for summed times: sixty steps of 1/60 may add up to a hair under 1, and
// RunFor(1) would then run one frame too many.
constexpr double kEpsilon = 1e-6;
constexpr int kMaxFixedSteps = 8;

std::map<std::string, World::SceneBuilder>& Scenes() {
    // Built on first use, so scenes can be registered by static initialisers in other sources,
    // whatever order those run in.
    static std::map<std::string, World::SceneBuilder> scenes;
    return scenes;
}

}  // namespace

namespace detail {

// Scopes nest: each puts back the world it found, so a hook of one world may call into another and
// carry on with its own.
CurrentWorldScope::CurrentWorldScope(World* world) : outer_(g_current) {
    g_current = world;
}

CurrentWorldScope::~CurrentWorldScope() {
    g_current = outer_;
}

}  // namespace detail

using detail::CurrentWorldScope;

// The order counts: the data folder is made, then locked, then cleared of leftovers, and only then
// does PlayerPrefs open its file there. The world that was current is kept in previous_ for the
// destructor.
World::World(WorldOptions options) : options_(std::move(options)) {
    if (options_.dataDir.empty()) {
        // tempDataDir_ is filled only for a folder made here, and the destructor deletes what it
        // names; a folder given by the caller is never put in it.
        tempDataDir_ = FileUtil::MakeTempDir("towerhero-data");
        options_.dataDir = tempDataDir_;
    }
    FileUtil::MakeDirs(options_.dataDir);
    // Before anything reads the folder: a second game on it must not even load what the first
    // one is about to overwrite. A fresh folder made for this world alone has no other user.
    if (tempDataDir_.empty()) {
        dataLock_ = std::make_unique<DataFolderLock>(options_.dataDir);
        // Saves cut short by a crash left their temporary copies; with the folder ours, none is live.
        if (dataLock_->held())
            FileUtil::RemoveTempLeftovers(options_.dataDir);
    }
    if (options_.assetsDir.empty())
        options_.assetsDir = TH_DEFAULT_ASSETS_DIR;
    screenWidth_ = options_.screenWidth;
    screenHeight_ = options_.screenHeight;
    safeArea_ = options_.safeArea;
    random_.seed(options_.seed);
    previous_ = g_current;
    g_current = this;
    prefs_ = std::make_unique<PlayerPrefs>(FileUtil::Join(options_.dataDir, "settings.json"));
    if (prefs_->damaged())
        ReportDataProblem(prefs_->path(), prefs_->savesBlocked());
    audioLog_ = std::make_unique<AudioPlayLog>();
    // A number no earlier world had, even one that stood at the same address.
    serial_ = ++g_worldsMade;
}

World::~World() {
    {
        // The OnDisable and OnDestroy hooks run below may ask for World::current(), so it must be
        // this world even if another was current.
        CurrentWorldScope scope(this);
        // A world that dies while current hands over to the one that was current when it was made.
        if (scope.outer() == this)
            scope.RestoreTo(previous_);
        // A copy, since DestroyNow takes each object out of roots_ during the loop. Objects kept
        // across loads go too.
        auto roots = roots_;
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) DestroyNow(it->get());
        roots_.clear();
        routines_.clear();
        tweens_.clear();
    }
    if (!tempDataDir_.empty())
        FileUtil::RemoveAll(tempDataDir_);
}

World* World::current() {
    return g_current;
}

PlayerPrefs& World::prefs() {
    return *prefs_;
}

void World::ReportDataProblem(const std::string& file, bool notSaved) {
    // One entry for each file. A second report can turn notSaved on but never off again.
    for (DataProblem& p : dataProblems_) {
        if (p.file == file) {
            p.notSaved = p.notSaved || notSaved;
            return;
        }
    }
    dataProblems_.push_back({file, notSaved});
}

// ---------------------------------------------------------------- frame

void World::Frame(double deltaSeconds) {
    CurrentWorldScope scope(this);
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(deltaSeconds);
    deltaTime_ = static_cast<float>(deltaSeconds * timeScale_);
    // Both clocks move before any hook runs. With timeScale_ at 0, time_ stands still while
    // unscaledTime_ goes on.
    unscaledTime_ += deltaSeconds;
    time_ += deltaSeconds * timeScale_;

    // First, so the components of a new scene get Start and Update in the frame they wake. A scene
    // asked for during Update comes in with the next frame.
    CompleteSceneLoad();
    MainThread::Dispatch();
    DispatchInput();
    RunStarts();
    RunFixedSteps(deltaSeconds * timeScale_);
    // Started components only: one created during this pass gets its Start next frame, so it never
    // sees Update before Start.
    ForEachComponent([&](Component& c) { Invoke(c, "Update", [&] { c.Update(); }); }, true);
    RunRoutines(detail::WaitKind::Frame);
    RunRoutines(detail::WaitKind::Seconds);
    RunRoutines(detail::WaitKind::Realtime);
    RunTweens(deltaTime_, unscaledDeltaTime_);
    ForEachComponent([&](Component& c) { Invoke(c, "LateUpdate", [&] { c.LateUpdate(); }); }, true);
    // The cameras follow what LateUpdate moved, so the frame is drawn where things came to rest.
    for (Component* c : OrderedComponents()) {
        if (auto* brain = dynamic_cast<CameraBrain*>(c); brain && brain->isActiveAndEnabled())
            brain->Apply(unscaledDeltaTime_);
    }
    // Last, so objects scheduled for destruction live through the rest of the frame's work.
    RunDestroys();
}

void World::Step(int frames) {
    for (int i = 0; i < frames; ++i) Frame(options_.frameStep);
}

void World::RunFor(double seconds) {
    double target = unscaledTime_ + seconds - kEpsilon;
    while (unscaledTime_ < target) Frame(options_.frameStep);
}

bool World::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    double target = unscaledTime_ + maxSeconds;
    // done is asked after a frame, not before the first one. When time runs out, or maxSeconds is
    // zero or less, it is asked once more and that answer is returned.
    while (unscaledTime_ < target) {
        Frame(options_.frameStep);
        if (done())
            return true;
    }
    return done();
}

void World::ForEachComponent(const std::function<void(Component&)>& fn, bool startedOnly) {
    // Copied into weak handles, because fn may add or destroy components and OrderedComponents
    // refills its vector in place. What fn destroys or switches off is skipped when its turn
    // comes; what it adds waits for the next call.
    auto snapshot = OrderedComponents();
    std::vector<std::weak_ptr<Component>> alive;
    alive.reserve(snapshot.size());
    for (auto* c : snapshot) alive.push_back(c->weak_from_this());
    for (auto& w : alive) {
        auto c = w.lock();
        if (!c || c->destroyed_ || !c->isActiveAndEnabled())
            continue;
        if (startedOnly && !c->started_)
            continue;
        fn(*c);
    }
}

void World::RunStarts() {
    ForEachComponent(
        [&](Component& c) {
            if (c.started_ || !c.awoken_)
                return;
            // Set before the call, so Start is not tried again if it throws.
            c.started_ = true;
            Invoke(c, "Start", [&] { c.Start(); });
        },
        false);
}

void World::RunFixedSteps(double scaledSeconds) {
    fixedAccumulator_ += scaledSeconds;
    int steps = 0;
    // With a step of 0.02 s and a stall of 0.5 s, eight steps use 0.16 s and the remaining 0.34 s
    // is cut to 0.02 s. Otherwise a remainder shorter than a step is carried over, so steps keep
    // their rate when frames don't line up with them.
    while (fixedAccumulator_ + kEpsilon >= fixedDeltaTime_ && steps < kMaxFixedSteps) {
        inFixedStep_ = true;
        ForEachComponent([&](Component& c) { Invoke(c, "FixedUpdate", [&] { c.FixedUpdate(); }); }, true);
        // After FixedUpdate has moved things and before the routines waiting for the fixed step go
        // on.
        contacts_.Step(*this);
        RunRoutines(detail::WaitKind::Fixed);
        inFixedStep_ = false;
        fixedAccumulator_ -= fixedDeltaTime_;
        ++steps;
    }
    // After a long stall the game skips time rather than running ever more steps to catch up.
    if (steps == kMaxFixedSteps)
        fixedAccumulator_ = std::min<double>(fixedAccumulator_, fixedDeltaTime_);
}

void World::DispatchInput() {
    pressedThisFrame_ = releasedThisFrame_ = false;
    backPressedThisFrame_ = backQueued_;
    backQueued_ = false;
    // Taken out first, so events queued by a hook wait for the next frame rather than growing the
    // list being walked.
    auto events = std::move(pointerEvents_);
    pointerEvents_.clear();
    auto sendToTarget = [&](const char* hook, void (Component::*fn)()) {
        auto target = pointerTarget_.lock();
        if (!target || target->isDestroying())
            return;
        // A copy, since a hook may add or remove components. started_ isn't asked, so a component
        // can hear of the pointer before its Start.
        auto components = target->components();
        for (auto& c : components)
            if (!c->destroyed_ && c->isActiveAndEnabled())
                Invoke(*c, hook, [&] { ((*c).*fn)(); });
    };
    bool downThisFrame = false;
    // A slow frame can hold a whole drag, moves and release together: what is carried follows the
    // pointer to where it was let go before it hears of the release, or it is dropped short.
    bool movedSinceDrag = false;
    for (auto& [kind, at] : events) {
        pointer_ = at;
        if (kind == PointerEvent::Move) {
            // Moves send nothing themselves. However many there are, they become one drag, sent
            // before a release or at the end of the dispatch.
            movedSinceDrag = pointerHeld_;
            continue;
        }
        if (kind == PointerEvent::Down) {
            movedSinceDrag = false;
            pointerHeld_ = pressedThisFrame_ = downThisFrame = true;
            pointerTarget_.reset();
            pressedButton_.reset();
            // The interface is asked before the shapes and can keep the press from them. A button
            // that isn't interactable isn't pressed, but blocked still decides whether a shape
            // hears of it.
            auto ui = PointerHit::Interface(*this, at);
            if (ui.button && ui.button->interactable) {
                ui.button->pressed = true;
                pressedButton_ = ui.button->weak_from_this();
            }
            if (!ui.blocked) {
                if (GameObject* target = PointerHit::Shape(*this, at)) {
                    pointerTarget_ = target->weak_from_this();
                    sendToTarget("OnMouseDown", &Component::OnMouseDown);
                }
            }
        } else {
            if (pointerHeld_ && movedSinceDrag)
                sendToTarget("OnMouseDrag", &Component::OnMouseDrag);
            movedSinceDrag = false;
            pointerHeld_ = false;
            releasedThisFrame_ = true;
            sendToTarget("OnMouseUp", &Component::OnMouseUp);
            pointerTarget_.reset();
            // A click needs the pressed button to be alive still and the release to fall inside
            // its rectangle, so sliding off cancels it. A button without a UIRect clicks wherever
            // the release is.
            if (auto b = std::static_pointer_cast<Button>(pressedButton_.lock())) {
                b->pressed = false;
                auto* rect = b->GetComponent<UIRect>();
                if (!rect || PointerHit::Hits(*rect, at, screen()))
                    Invoke(*b, "onClick", [&] { b->Click(); });
            }
            pressedButton_.reset();
        }
    }
    // A held pointer gives one drag each frame, moved or not, except in the frame of the press,
    // which has had OnMouseDown.
    if (pointerHeld_ && !downThisFrame)
        sendToTarget("OnMouseDrag", &Component::OnMouseDrag);
}

// ---------------------------------------------------------------- input

void World::CancelButtonPress() {
    if (auto b = std::static_pointer_cast<Button>(pressedButton_.lock()))
        b->pressed = false;
    // With no button remembered, the coming release finds nothing to click.
    pressedButton_.reset();
}

void World::PointerDown(Vector2 screen) {
    // Pointer calls only queue. pointer_ and the hooks follow at the next DispatchInput, in the
    // order the events came.
    pointerEvents_.push_back({PointerEvent::Down, screen});
}

void World::PointerMove(Vector2 screen) {
    pointerEvents_.push_back({PointerEvent::Move, screen});
}

void World::PointerUp(Vector2 screen) {
    pointerEvents_.push_back({PointerEvent::Up, screen});
}

void World::SetScreenSize(int width, int height) {
    // A size of 0 by 0, as a minimised window may report, is stored as 1 by 1, so dividing by it
    // stays possible.
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

// ---------------------------------------------------------------- scenes

void World::RegisterScene(const std::string& name, SceneBuilder builder) {
    // Shared by all worlds, unlike what AddScene stores. A name used again replaces its builder.
    Scenes()[name] = std::move(builder);
}

void World::AddScene(const std::string& name, SceneBuilder builder) {
    ownScenes_[name] = std::move(builder);
}

const World::SceneBuilder* World::FindScene(const std::string& name) const {
    // A world's own scene hides a registered one of the same name. The pointer leads into a map
    // entry, which adding other names doesn't move, though a new builder for this name overwrites
    // it.
    if (auto own = ownScenes_.find(name); own != ownScenes_.end())
        return &own->second;
    auto registered = Scenes().find(name);
    return registered == Scenes().end() ? nullptr : &registered->second;
}

bool World::SceneExists(const std::string& name) {
    return g_current ? g_current->FindScene(name) != nullptr : Scenes().count(name) != 0;
}

void World::RequestScene(const std::string& name) {
    if (!FindScene(name)) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it has not been added to the build");
        return;
    }
    pendingScene_ = name;
    // The last request before the load wins. Without an operation to count down, this one loads at
    // the next frame.
    pendingAsync_.reset();
}

std::shared_ptr<AsyncOperation> World::RequestSceneAsync(const std::string& name, int frames) {
    auto op = std::make_shared<AsyncOperation>();
    if (!FindScene(name)) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it has not been added to the build");
        return op;
    }
    // A count of 1 loads at the next frame. An unknown name has returned above, leaving a request
    // already pending as it was.
    op->framesLeft_ = std::max(1, frames);
    pendingScene_ = name;
    pendingAsync_ = op;
    return op;
}

void World::LoadSceneNow(const std::string& name) {
    CurrentWorldScope scope(this);
    pendingScene_ = name;
    pendingAsync_.reset();
    CompleteSceneLoad();
}

void World::KeepAcrossLoads(GameObject* object) {
    // Only roots can be kept; a child is kept with its root.
    Transform* t = &object->transform;
    while (t->parent()) t = t->parent();
    // The set holds bare pointers, so DestroyNow and TakeRoot must erase them; a later object at
    // the same address would otherwise be kept by mistake.
    keepAcrossLoads_.insert(t->gameObject());
}

void World::CompleteSceneLoad() {
    if (!pendingScene_)
        return;
    if (pendingAsync_) {
        auto& op = *pendingAsync_;
        if (--op.framesLeft_ > 0) {
            // With three frames and progress from 0, the first adds 0.9 / 3 = 0.3, the second 0.9
            // / 2 = 0.45, making 0.75, and the third loads. It stays at 0.9 or below until the
            // scene is in.
            op.progress_ = std::min(0.9f, op.progress_ + 0.9f / static_cast<float>(op.framesLeft_ + 1));
            return;
        }
    }
    std::string name = *pendingScene_;
    // Cleared before hooks and builder run, so a scene they ask for stays pending instead of being
    // wiped.
    pendingScene_.reset();
    const SceneBuilder* found = FindScene(name);
    if (!found)
        return;
    // A copy: the builder may register or add scenes while it runs.
    const SceneBuilder build = *found;

    {
        // The copy must go before the new scene wakes: while it holds the old objects, handles
        // to them (a static Instance) still read as live, and the new scene's single-instance
        // components would give way to the leaving ones.
        auto roots = roots_;
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            if (!keepAcrossLoads_.count(it->get()))
                DestroyNow(it->get());
    }

    activeScene_ = name;
    ++sceneLoads_;
    // What was kept stands before this index and what the builder adds comes after it.
    size_t firstNew = roots_.size();
    // Holds back Wake and NotifyEnabledChanged, so Awake doesn't run on a half-built scene and
    // components can look for each other whatever order they were built in.
    building_ = true;
    Debug::RunLogged("Exception while building scene '" + name + "'", build);
    building_ = false;
    std::vector<std::shared_ptr<GameObject>> created(roots_.begin() + static_cast<long>(firstNew),
                                                     roots_.end());
    for (auto& root : created)
        if (root->activeInHierarchy())
            Wake(*root);
    if (pendingAsync_) {
        pendingAsync_->progress_ = 1.0f;
        pendingAsync_->done_ = true;
        pendingAsync_.reset();
    }
}

// ---------------------------------------------------------------- lifecycle
// Every way a component comes to life, goes quiet or goes away is made of these steps, each
// run at most once per change: Awake once ever, OnEnable and OnDisable in strict turns, OnDestroy
// only for a component that woke.

void World::AwakeOnce(Component& c) {
    if (c.awoken_)
        return;
    // Set before the call, because an Awake that toggles its own object comes back here through
    // Wake.
    c.awoken_ = true;
    Invoke(c, "Awake", [&] { c.Awake(); });
}

void World::Enable(Component& c) {
    // enabled_ is what is wanted, enableNotified_ what the component was last told. Comparing them
    // drops repeated calls and tells Disable whether there is an OnEnable to answer.
    if (!c.enabled_ || c.enableNotified_)
        return;
    c.enableNotified_ = true;
    Invoke(c, "OnEnable", [&] { c.OnEnable(); });
}

void World::Disable(Component& c) {
    if (!c.enableNotified_)
        return;
    c.enableNotified_ = false;
    Invoke(c, "OnDisable", [&] { c.OnDisable(); });
}

void World::Deactivate(Component& c) {
    // Routines stop with their object, not with their component: disabling a component alone
    // leaves its routines running.
    StopRoutinesOf(c);
    Disable(c);
}

void World::Teardown(Component& c) {
    if (c.awoken_ && !c.destroyed_)
        Invoke(c, "OnDestroy", [&] { c.OnDestroy(); });
    // Marked even when it never woke and got no OnDestroy, so passes that check the flag skip it.
    c.destroyed_ = true;
}

void World::Wake(GameObject& root) {
    // Under an inactive parent nothing happens yet; activating that parent later walks down to
    // this object.
    if (building_ || !root.activeInHierarchy())
        return;
    // Listed before any hook runs, parents before children, as hooks may change the tree. The
    // shared pointers keep components alive that a hook destroys meanwhile.
    std::vector<std::shared_ptr<Component>> list;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (!o.active_)
            return;
        for (auto& c : o.components_) list.push_back(c);
        for (auto& child : o.transform.children_) walk(*child);
    };
    walk(root);
    // Each hook may deactivate or destroy what comes after it, so every step asks again.
    for (auto& c : list) {
        if (c->destroyed_ || !c->owner_->activeInHierarchy())
            continue;
        // Awake reaches disabled components too, OnEnable only enabled ones. Each component gets
        // both before the next one's turn, and the owner is asked again because Awake may switch
        // it off.
        AwakeOnce(*c);
        if (c->owner_->activeInHierarchy())
            Enable(*c);
    }
}

void World::NotifyActiveChanged(GameObject& object, bool nowActive) {
    MarkStructureChanged();
    if (nowActive) {
        Wake(object);
        return;
    }
    std::vector<std::shared_ptr<Component>> list;
    object.ForEachInTree([&](GameObject& o) {
        for (auto& c : o.components_) list.push_back(c);
    });
    for (auto& c : list) Deactivate(*c);
}

void World::NotifyEnabledChanged(Component& c) {
    // Changing the flag is enough here: Wake reads enabled_ later, and going inactive has already
    // sent OnDisable.
    if (!c.owner_->activeInHierarchy() || building_)
        return;
    if (c.enabled_ && !c.enableNotified_) {
        AwakeOnce(c);
        Enable(c);
    } else if (!c.enabled_) {
        Disable(c);
    }
}

// ---------------------------------------------------------------- destroy

void World::ScheduleDestroy(GameObject* object, double delay) {
    // Delays count in game time, so a delayed destroy waits while timeScale_ is 0; one without
    // delay is due at the next RunDestroys regardless.
    destroys_.push_back({time_ + std::max(0.0, delay), object->weak_from_this(), {}});
    // The whole tree is marked at once although it lives on until RunDestroys. A delayed destroy
    // leaves the mark to DestroyNow.
    if (delay <= 0)
        object->ForEachInTree([](GameObject& o) { o.destroying_ = true; });
}

void World::ScheduleDestroy(Component* component, double delay) {
    destroys_.push_back({time_ + std::max(0.0, delay), {}, component->weak_from_this()});
}

void World::DestroyComponentNow(Component* c) {
    if (c->destroyed_)
        return;
    // Holds the component until the end, as the erase below may drop the last other reference. The
    // hooks come before the erase, so they still find it on its object.
    auto keep = c->shared_from_this();
    Deactivate(*c);
    Teardown(*c);
    auto& list = c->owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    MarkStructureChanged();
}

void World::DestroyNow(GameObject* object) {
    // The parent's list or roots_ may hold the last other reference, and object is still used
    // after it leaves them.
    auto keep = object->shared_from_this();
    std::vector<GameObject*> tree;
    object->ForEachInTree([&](GameObject& o) {
        o.destroying_ = true;
        tree.push_back(&o);
    });
    // Children go first, the way they were built in reverse; an object's components all go
    // quiet before the first of them is torn down.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        auto components = (*it)->components_;
        for (auto& c : components) Deactivate(*c);
        for (auto& c : components) Teardown(*c);
    }
    if (Transform* parent = object->transform.parent()) {
        auto& siblings = parent->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
        object->transform.parent_ = nullptr;
    } else {
        TakeRoot(object);
    }
    keepAcrossLoads_.erase(object);
    MarkStructureChanged();
}

void World::RunDestroys() {
    auto due = std::partition(destroys_.begin(), destroys_.end(),
                              [&](const PendingDestroy& d) { return d.at > time_ + kEpsilon; });
    // Moved to a list of their own before any hook runs: an OnDestroy may schedule more, which
    // stay in destroys_ for the next call.
    std::vector<PendingDestroy> now(due, destroys_.end());
    destroys_.erase(due, destroys_.end());
    for (auto& d : now) {
        // An entry fills one of its two handles. The empty one, or one whose target is already
        // gone, locks to null and is passed over.
        if (auto o = d.object.lock())
            DestroyNow(o.get());
        if (auto c = d.component.lock())
            DestroyComponentNow(c.get());
    }
}

// ---------------------------------------------------------------- tweens

void World::AddTween(std::shared_ptr<detail::TweenState> tween) {
    tweens_.push_back(std::move(tween));
}

void World::RunTweens(float scaledDelta, float unscaledDelta) {
    // Fixed at the start, so tweens made by callbacks first move next frame. Scaled tweens all run
    // before unscaled ones, so where both move one property the unscaled value stands.
    const size_t count = tweens_.size();
    for (int pass = 0; pass < 2; ++pass) {
        const bool unscaled = pass == 1;
        for (size_t i = 0; i < count && i < tweens_.size(); ++i) {
            // A shared copy, because a callback that makes a tween can reallocate tweens_.
            auto t = tweens_[i];
            if (t->killed || t->unscaled != unscaled)
                continue;
            if (t->hasTarget && t->target.expired()) {
                t->killed = true;
                continue;
            }
            // A tween whose callback throws is over: running it again would throw again every frame.
            bool running = false;
            if (!Debug::RunLogged("Exception in tween callback",
                                  [&] { running = t->Advance(unscaled ? unscaledDelta : scaledDelta); }) ||
                !running)
                t->killed = true;
        }
    }
    // Removed only after both passes; erasing earlier would shift the indices in use.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t->killed; }),
                  tweens_.end());
}

// ---------------------------------------------------------------- tree bookkeeping

void World::AddRoot(std::shared_ptr<GameObject> object) {
    roots_.push_back(std::move(object));
    MarkStructureChanged();
}

// Hands ownership to the caller: if the result is dropped, the object may end with it. An object
// that isn't a root is returned with nothing changed.
std::shared_ptr<GameObject> World::TakeRoot(GameObject* object) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == object; });
    if (it == roots_.end())
        return object->shared_from_this();
    auto self = *it;
    roots_.erase(it);
    keepAcrossLoads_.erase(object);
    MarkStructureChanged();
    return self;
}

const std::vector<Component*>& World::OrderedComponents() {
    // The list is rebuilt only when the version has moved, so whatever changes the tree or a
    // component list must call MarkStructureChanged, or new components are missed and pointers to
    // removed ones stay in it.
    if (orderedVersion_ == structureVersion_)
        return ordered_;
    ordered_.clear();
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        for (auto& c : o.components_)
            if (!c->destroyed_)
                ordered_.push_back(c.get());
        for (auto& child : o.transform.children_) walk(*child);
    };
    for (auto& root : roots_) walk(*root);
    // Stable, so components of equal ExecutionOrder keep the tree order: roots as they were added,
    // parents before children.
    std::stable_sort(ordered_.begin(), ordered_.end(),
                     [](Component* a, Component* b) { return a->ExecutionOrder() < b->ExecutionOrder(); });
    orderedVersion_ = structureVersion_;
    return ordered_;
}

void World::Invoke(Component& component, const char* hook, const std::function<void()>& call) {
    // One throwing hook is logged with its type, hook and object, and the other components still
    // get their turn.
    Debug::RunLogged(
        std::string("Exception in ") + component.TypeName() + "." + hook + " on '" + component.name() + "'",
        call);
}

// ---------------------------------------------------------------- application

void World::SetApplicationPaused(bool paused) {
    CurrentWorldScope scope(this);
    ForEachComponent(
        [&](Component& c) { Invoke(c, "OnApplicationPause", [&] { c.OnApplicationPause(paused); }); }, false);
    // After the hooks, so what they change is stored too; a paused application may be ended
    // without another call.
    if (paused)
        prefs_->Flush();
}

void World::SetApplicationFocus(bool focused) {
    CurrentWorldScope scope(this);
    ForEachComponent(
        [&](Component& c) { Invoke(c, "OnApplicationFocus", [&] { c.OnApplicationFocus(focused); }); },
        false);
}

void World::Quit() {
    if (quitNotified_)
        return;
    // Set before the hooks, so a hook that calls Quit again returns at once.
    quitNotified_ = quitRequested_ = true;
    CurrentWorldScope scope(this);
    ForEachComponent([&](Component& c) { Invoke(c, "OnApplicationQuit", [&] { c.OnApplicationQuit(); }); },
                     false);
    // Last, so settings changed in OnApplicationQuit are written as well.
    prefs_->Flush();
}
