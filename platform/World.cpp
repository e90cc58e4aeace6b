#include "platform/World.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/MainThread.h"
#include "platform/Physics2D.h"
#include "platform/PlayerPrefs.h"
#include "platform/RuntimeInternal.h"
#include "platform/ui/UI.h"

#ifndef TH_DEFAULT_ASSETS_DIR
#define TH_DEFAULT_ASSETS_DIR "assets"
#endif

namespace {

World* g_current = nullptr;
constexpr double kEpsilon = 1e-6;
constexpr int kMaxFixedSteps = 8;

std::map<std::string, World::SceneBuilder>& Scenes() {
    static std::map<std::string, World::SceneBuilder> scenes;
    return scenes;
}

const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

// Makes a world current for one scope and puts the outer one back on every way out: a hook may
// throw anything, and a world left current by mistake would take the next test's or tool's calls.
class CurrentWorldScope {
public:
    explicit CurrentWorldScope(World* world) : outer_(g_current) { g_current = world; }
    ~CurrentWorldScope() { g_current = outer_; }
    CurrentWorldScope(const CurrentWorldScope&) = delete;
    CurrentWorldScope& operator=(const CurrentWorldScope&) = delete;

    World* outer() const { return outer_; }
    void RestoreTo(World* world) { outer_ = world; }

private:
    World* outer_;
};

}  // namespace

World::World(WorldOptions options) : options_(std::move(options)) {
    if (options_.dataDir.empty()) {
        tempDataDir_ = FileUtil::MakeTempDir("towerhero-data");
        options_.dataDir = tempDataDir_;
    }
    FileUtil::MakeDirs(options_.dataDir);
    if (options_.assetsDir.empty())
        options_.assetsDir = TH_DEFAULT_ASSETS_DIR;
    screenWidth_ = options_.screenWidth;
    screenHeight_ = options_.screenHeight;
    random_.seed(options_.seed);
    previous_ = g_current;
    g_current = this;
    prefs_ = std::make_unique<PlayerPrefs>(FileUtil::Join(options_.dataDir, "settings.json"));
}

World::~World() {
    {
        CurrentWorldScope scope(this);
        // A world that dies while current hands over to the one that was current when it was made.
        if (scope.outer() == this)
            scope.RestoreTo(previous_);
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

// ---------------------------------------------------------------- scenes

void World::RegisterScene(const std::string& name, SceneBuilder builder) {
    Scenes()[name] = std::move(builder);
}

void World::AddScene(const std::string& name, SceneBuilder builder) {
    ownScenes_[name] = std::move(builder);
}

const World::SceneBuilder* World::FindScene(const std::string& name) const {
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
    pendingAsync_.reset();
}

std::shared_ptr<AsyncOperation> World::RequestSceneAsync(const std::string& name, int frames) {
    auto op = std::make_shared<AsyncOperation>();
    if (!FindScene(name)) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it has not been added to the build");
        return op;
    }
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
    keepAcrossLoads_.insert(t->gameObject());
}

void World::CompleteSceneLoad() {
    if (!pendingScene_)
        return;
    if (pendingAsync_) {
        auto& op = *pendingAsync_;
        if (--op.framesLeft_ > 0) {
            op.progress_ = std::min(0.9f, op.progress_ + 0.9f / static_cast<float>(op.framesLeft_ + 1));
            return;
        }
    }
    std::string name = *pendingScene_;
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
    size_t firstNew = roots_.size();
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

// ---------------------------------------------------------------- tree bookkeeping

void World::AddRoot(std::shared_ptr<GameObject> object) {
    roots_.push_back(std::move(object));
    MarkStructureChanged();
}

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
    std::stable_sort(ordered_.begin(), ordered_.end(),
                     [](Component* a, Component* b) { return a->ExecutionOrder() < b->ExecutionOrder(); });
    orderedVersion_ = structureVersion_;
    return ordered_;
}

void World::Invoke(Component& component, const char* hook, const std::function<void()>& call) {
    Debug::RunLogged(
        std::string("Exception in ") + component.TypeName() + "." + hook + " on '" + component.name() + "'",
        call);
}

void World::Wake(GameObject& root) {
    if (building_)
        return;
    std::vector<std::shared_ptr<Component>> list;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (!o.active_)
            return;
        for (auto& c : o.components_) list.push_back(c);
        for (auto& child : o.transform.children_) walk(*child);
    };
    if (!root.activeInHierarchy())
        return;
    walk(root);
    for (auto& c : list) {
        if (c->destroyed_ || !c->owner_->activeInHierarchy())
            continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            Invoke(*c, "Awake", [&] { c->Awake(); });
        }
        if (c->enabled_ && !c->enableNotified_ && c->owner_->activeInHierarchy()) {
            c->enableNotified_ = true;
            Invoke(*c, "OnEnable", [&] { c->OnEnable(); });
        }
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
    for (auto& c : list) {
        StopRoutinesOf(*c);
        if (c->enableNotified_) {
            c->enableNotified_ = false;
            Invoke(*c, "OnDisable", [&] { c->OnDisable(); });
        }
    }
}

void World::NotifyEnabledChanged(Component& c) {
    if (!c.owner_->activeInHierarchy() || building_)
        return;
    if (c.enabled_ && !c.enableNotified_) {
        if (!c.awoken_) {
            c.awoken_ = true;
            Invoke(c, "Awake", [&] { c.Awake(); });
        }
        c.enableNotified_ = true;
        Invoke(c, "OnEnable", [&] { c.OnEnable(); });
    } else if (!c.enabled_ && c.enableNotified_) {
        c.enableNotified_ = false;
        Invoke(c, "OnDisable", [&] { c.OnDisable(); });
    }
}

// ---------------------------------------------------------------- destroy

void World::ScheduleDestroy(GameObject* object, double delay) {
    destroys_.push_back({time_ + std::max(0.0, delay), object->weak_from_this(), {}});
    if (delay <= 0)
        object->ForEachInTree([](GameObject& o) { o.destroying_ = true; });
}

void World::ScheduleDestroy(Component* component, double delay) {
    destroys_.push_back({time_ + std::max(0.0, delay), {}, component->weak_from_this()});
}

void World::DestroyComponentNow(Component* c) {
    if (c->destroyed_)
        return;
    auto keep = c->shared_from_this();
    StopRoutinesOf(*c);
    if (c->enableNotified_) {
        c->enableNotified_ = false;
        Invoke(*c, "OnDisable", [&] { c->OnDisable(); });
    }
    if (c->awoken_)
        Invoke(*c, "OnDestroy", [&] { c->OnDestroy(); });
    c->destroyed_ = true;
    auto& list = c->owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    MarkStructureChanged();
}

void World::DestroyNow(GameObject* object) {
    auto keep = object->shared_from_this();
    std::vector<GameObject*> tree;
    object->ForEachInTree([&](GameObject& o) {
        o.destroying_ = true;
        tree.push_back(&o);
    });
    // Children go first, the way they were built in reverse.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        auto components = (*it)->components_;
        for (auto& c : components) {
            StopRoutinesOf(*c);
            if (c->enableNotified_) {
                c->enableNotified_ = false;
                Invoke(*c, "OnDisable", [&] { c->OnDisable(); });
            }
        }
        for (auto& c : components) {
            if (c->awoken_ && !c->destroyed_)
                Invoke(*c, "OnDestroy", [&] { c->OnDestroy(); });
            c->destroyed_ = true;
        }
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
    std::vector<PendingDestroy> now(due, destroys_.end());
    destroys_.erase(due, destroys_.end());
    for (auto& d : now) {
        if (auto o = d.object.lock())
            DestroyNow(o.get());
        if (auto c = d.component.lock())
            DestroyComponentNow(c.get());
    }
}

// ---------------------------------------------------------------- routines

Coroutine World::StartRoutine(Component& owner, IEnumerator routine) {
    auto state = std::make_shared<detail::RoutineState>();
    state->handle = routine.Release();
    state->owner = owner.weak_from_this();
    state->handle.promise().state = state.get();
    routines_.push_back(state);
    ResumeRoutine(state);
    return Coroutine(state);
}

void World::ResumeRoutine(const std::shared_ptr<detail::RoutineState>& routine) {
    auto keep = routine;
    CurrentWorldScope scope(this);
    routine->running = true;
    routine->Leaf().resume();
    // A finished child hands control back to its parent at once.
    while (!routine->stopped) {
        auto leaf = routine->Leaf();
        if (leaf == routine->handle || leaf.promise().kind != detail::WaitKind::Done)
            break;
        auto parent = leaf.promise().parent;
        parent.promise().child = {};
        leaf.destroy();
        parent.resume();
    }
    routine->running = false;
    if (routine->stopped || routine->kind() == detail::WaitKind::Done)
        routine->Destroy();
}

void World::StopRoutine(const Coroutine& routine) {
    auto s = routine.state().lock();
    if (!s)
        return;
    s->stopped = true;
    if (!s->running)
        s->Destroy();
}

void World::StopRoutinesOf(const Component& owner) {
    for (auto& s : routines_) {
        auto o = s->owner.lock();
        if (o.get() != &owner)
            continue;
        s->stopped = true;
        if (!s->running)
            s->Destroy();
    }
}

int World::RoutineCount(const Component& owner) const {
    int n = 0;
    for (auto& s : routines_)
        if (!s->stopped && s->handle && s->owner.lock().get() == &owner)
            ++n;
    return n;
}

void World::RunRoutines(detail::WaitKind kind) {
    auto snapshot = routines_;
    for (auto& s : snapshot) {
        if (s->stopped || !s->handle)
            continue;
        if (s->kind() != kind)
            continue;
        auto leaf = s->Leaf();
        auto& promise = leaf.promise();
        bool due = false;
        switch (kind) {
            case detail::WaitKind::Seconds:
                due = promise.waitFrame < frameCount_ && time_ + kEpsilon >= promise.until;
                break;
            case detail::WaitKind::Realtime:
                due = promise.waitFrame < frameCount_ && unscaledTime_ + kEpsilon >= promise.until;
                break;
            case detail::WaitKind::Frame:
                due = promise.waitFrame < frameCount_;
                break;
            case detail::WaitKind::Fixed:
                due = true;
                break;
            default:
                break;
        }
        if (!due)
            continue;
        auto owner = s->owner.lock();
        if (!owner || owner->destroyed_ || !owner->gameObject()->activeInHierarchy()) {
            s->stopped = true;
            s->Destroy();
            continue;
        }
        promise.kind = detail::WaitKind::None;
        ResumeRoutine(s);
    }
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(), [](auto& s) { return s->stopped || !s->handle; }),
        routines_.end());
}

// ---------------------------------------------------------------- tweens

void World::AddTween(std::shared_ptr<detail::TweenState> tween) {
    tweens_.push_back(std::move(tween));
}

void World::RunTweens(float scaledDelta, float unscaledDelta) {
    const size_t count = tweens_.size();
    for (int pass = 0; pass < 2; ++pass) {
        const bool unscaled = pass == 1;
        for (size_t i = 0; i < count && i < tweens_.size(); ++i) {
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
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t->killed; }),
                  tweens_.end());
}

// ---------------------------------------------------------------- frame

void World::ForEachComponent(const std::function<void(Component&)>& fn, bool startedOnly) {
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
            c.started_ = true;
            Invoke(c, "Start", [&] { c.Start(); });
        },
        false);
}

void World::RunContacts() {
    std::vector<Collider2D*> colliders;
    for (Component* c : OrderedComponents()) {
        auto* col = dynamic_cast<Collider2D*>(c);
        if (col && !col->destroyed_ && col->isActiveAndEnabled())
            colliders.push_back(col);
    }
    std::map<std::pair<const void*, const void*>, Contact> touching;
    for (size_t i = 0; i < colliders.size(); ++i) {
        for (size_t j = i + 1; j < colliders.size(); ++j) {
            Collider2D* a = colliders[i];
            Collider2D* b = colliders[j];
            if (!a->isTrigger && !b->isTrigger)
                continue;
            if (a->transform().IsChildOf(&b->transform()) || b->transform().IsChildOf(&a->transform()))
                continue;
            if (!Overlaps(*a, *b))
                continue;
            touching[{a, b}] = Contact{a->weak_from_this(), b->weak_from_this()};
        }
    }
    auto send = [&](Collider2D* self, Collider2D* other, bool enter) {
        auto components = self->gameObject()->components();
        for (auto& c : components) {
            if (c->destroyed_)
                continue;
            if (enter)
                Invoke(*c, "OnTriggerEnter2D", [&] { c->OnTriggerEnter2D(other); });
            else
                Invoke(*c, "OnTriggerExit2D", [&] { c->OnTriggerExit2D(other); });
        }
    };
    for (auto& [key, contact] : contacts_) {
        if (touching.count(key))
            continue;
        auto a = std::dynamic_pointer_cast<Collider2D>(contact.a.lock());
        auto b = std::dynamic_pointer_cast<Collider2D>(contact.b.lock());
        if (a && b && !a->destroyed_ && !b->destroyed_) {
            send(a.get(), b.get(), false);
            send(b.get(), a.get(), false);
        }
    }
    std::vector<std::pair<std::shared_ptr<Component>, std::shared_ptr<Component>>> entered;
    for (auto& [key, contact] : touching)
        if (!contacts_.count(key))
            entered.emplace_back(contact.a.lock(), contact.b.lock());
    contacts_ = std::move(touching);
    for (auto& [a, b] : entered) {
        auto* ca = static_cast<Collider2D*>(a.get());
        auto* cb = static_cast<Collider2D*>(b.get());
        if (ca->destroyed_ || cb->destroyed_)
            continue;
        send(ca, cb, true);
        if (!cb->destroyed_ && !ca->destroyed_)
            send(cb, ca, true);
    }
}

void World::RunFixedStep() {
    inFixedStep_ = true;
    ForEachComponent([&](Component& c) { Invoke(c, "FixedUpdate", [&] { c.FixedUpdate(); }); }, true);
    RunContacts();
    RunRoutines(detail::WaitKind::Fixed);
    inFixedStep_ = false;
}

GameObject* World::PickUnderPointer(Vector2 screen) {
    Camera* camera = Camera::main();
    if (!camera)
        return nullptr;
    Vector3 world = camera->ScreenToWorldPoint(Vector3(screen, 0.0f));
    Collider2D* best = nullptr;
    float bestZ = 0;
    for (Component* c : OrderedComponents()) {
        auto* col = dynamic_cast<Collider2D*>(c);
        if (!col || col->destroyed_ || !col->isActiveAndEnabled())
            continue;
        if (!col->OverlapPoint(Vector2(world)))
            continue;
        float z = col->transform().position().z;
        // Nearer the camera wins; among equals, the one later in the scene (drawn on top).
        if (!best || z <= bestZ) {
            best = col;
            bestZ = z;
        }
    }
    return best ? best->gameObject() : nullptr;
}

void World::DispatchInput() {
    pressedThisFrame_ = releasedThisFrame_ = false;
    auto events = std::move(pointerEvents_);
    pointerEvents_.clear();
    auto sendToTarget = [&](const char* hook, void (Component::*fn)()) {
        auto target = pointerTarget_.lock();
        if (!target || target->isDestroying())
            return;
        auto components = target->components();
        for (auto& c : components)
            if (!c->destroyed_ && c->isActiveAndEnabled())
                Invoke(*c, hook, [&] { ((*c).*fn)(); });
    };
    bool downThisFrame = false;
    for (auto& [kind, at] : events) {
        pointer_ = at;
        if (kind == PointerEvent::Move)
            continue;
        if (kind == PointerEvent::Down) {
            pointerHeld_ = pressedThisFrame_ = downThisFrame = true;
            pointerTarget_.reset();
            pressedButton_.reset();
            // The interface is on top of the world: a button under the pointer takes the press.
            Button* hit = nullptr;
            bool uiHit = false;
            for (Component* c : OrderedComponents()) {
                auto* rect = dynamic_cast<UIRect*>(c);
                if (!rect || !rect->isActiveAndEnabled())
                    continue;
                auto* canvas = rect->GetComponentInParent<Canvas>();
                Vector2 reference = canvas ? canvas->referenceResolution : Vector2(1080, 1920);
                Vector2 point = Canvas::ScreenToCanvas(at, screenWidth_, screenHeight_, reference);
                if (!rect->HitTest(point))
                    continue;
                auto* button = rect->GetComponent<Button>();
                auto* image = rect->GetComponent<Image>();
                if (button || (image && image->raycastTarget)) {
                    uiHit = true;
                    hit = button;
                }
            }
            if (hit && hit->interactable) {
                hit->pressed = true;
                pressedButton_ = hit->weak_from_this();
            }
            if (!uiHit) {
                if (GameObject* target = PickUnderPointer(at)) {
                    pointerTarget_ = target->weak_from_this();
                    sendToTarget("OnMouseDown", &Component::OnMouseDown);
                }
            }
        } else {
            pointerHeld_ = false;
            releasedThisFrame_ = true;
            sendToTarget("OnMouseUp", &Component::OnMouseUp);
            pointerTarget_.reset();
            if (auto b = std::static_pointer_cast<Button>(pressedButton_.lock())) {
                b->pressed = false;
                auto* rect = b->GetComponent<UIRect>();
                auto* canvas = b->GetComponentInParent<Canvas>();
                Vector2 reference = canvas ? canvas->referenceResolution : Vector2(1080, 1920);
                Vector2 point = Canvas::ScreenToCanvas(at, screenWidth_, screenHeight_, reference);
                if (!rect || rect->Contains(point))
                    Invoke(*b, "onClick", [&] { b->Click(); });
            }
            pressedButton_.reset();
        }
    }
    if (pointerHeld_ && !downThisFrame)
        sendToTarget("OnMouseDrag", &Component::OnMouseDrag);
}

void World::CancelButtonPress() {
    if (auto b = std::static_pointer_cast<Button>(pressedButton_.lock()))
        b->pressed = false;
    pressedButton_.reset();
}

void World::PointerDown(Vector2 screen) {
    pointerEvents_.push_back({PointerEvent::Down, screen});
}

void World::PointerMove(Vector2 screen) {
    pointerEvents_.push_back({PointerEvent::Move, screen});
}

void World::PointerUp(Vector2 screen) {
    pointerEvents_.push_back({PointerEvent::Up, screen});
}

void World::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

void World::Frame(double deltaSeconds) {
    CurrentWorldScope scope(this);
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(deltaSeconds);
    deltaTime_ = static_cast<float>(deltaSeconds * timeScale_);
    unscaledTime_ += deltaSeconds;
    time_ += deltaSeconds * timeScale_;

    CompleteSceneLoad();
    MainThread::Dispatch();
    DispatchInput();
    RunStarts();

    fixedAccumulator_ += deltaSeconds * timeScale_;
    int steps = 0;
    while (fixedAccumulator_ + kEpsilon >= fixedDeltaTime_ && steps < kMaxFixedSteps) {
        RunFixedStep();
        fixedAccumulator_ -= fixedDeltaTime_;
        ++steps;
    }
    if (steps == kMaxFixedSteps)
        fixedAccumulator_ = std::min<double>(fixedAccumulator_, fixedDeltaTime_);

    ForEachComponent([&](Component& c) { Invoke(c, "Update", [&] { c.Update(); }); }, true);
    RunRoutines(detail::WaitKind::Frame);
    RunRoutines(detail::WaitKind::Seconds);
    RunRoutines(detail::WaitKind::Realtime);
    RunTweens(deltaTime_, unscaledDeltaTime_);
    ForEachComponent([&](Component& c) { Invoke(c, "LateUpdate", [&] { c.LateUpdate(); }); }, true);
    for (Component* c : OrderedComponents()) {
        if (auto* brain = dynamic_cast<CameraBrain*>(c); brain && brain->isActiveAndEnabled())
            brain->Apply(unscaledDeltaTime_);
    }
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
    while (unscaledTime_ < target) {
        Frame(options_.frameStep);
        if (done())
            return true;
    }
    return done();
}

// ---------------------------------------------------------------- application

void World::SetApplicationPaused(bool paused) {
    CurrentWorldScope scope(this);
    ForEachComponent(
        [&](Component& c) { Invoke(c, "OnApplicationPause", [&] { c.OnApplicationPause(paused); }); }, false);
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
    quitNotified_ = quitRequested_ = true;
    CurrentWorldScope scope(this);
    ForEachComponent([&](Component& c) { Invoke(c, "OnApplicationQuit", [&] { c.OnApplicationQuit(); }); },
                     false);
    prefs_->Flush();
}

// ---------------------------------------------------------------- facades

namespace {
World& W() {
    if (!g_current)
        throw std::logic_error("no current world");
    return *g_current;
}
}  // namespace

float Time::deltaTime() {
    return W().deltaTime();
}
float Time::unscaledDeltaTime() {
    return W().unscaledDeltaTime();
}
float Time::time() {
    return static_cast<float>(W().time());
}
float Time::unscaledTime() {
    return static_cast<float>(W().unscaledTime());
}
float Time::fixedDeltaTime() {
    return W().fixedDeltaTime();
}
float Time::timeScale() {
    return W().timeScale();
}
void Time::SetTimeScale(float scale) {
    W().SetTimeScale(scale);
}
int Time::frameCount() {
    return W().frameCount();
}
float Time::realtimeSinceStartup() {
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - g_processStart).count();
}

Vector3 Input::mousePosition() {
    return Vector3(W().pointerPosition(), 0.0f);
}
bool Input::GetMouseButton(int button) {
    return button == 0 && W().pointerHeld();
}
bool Input::GetMouseButtonDown(int button) {
    return button == 0 && W().pointerPressedThisFrame();
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && W().pointerReleasedThisFrame();
}

int Screen::width() {
    return W().screenWidth();
}
int Screen::height() {
    return W().screenHeight();
}

int Application::targetFrameRate() {
    return W().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    W().targetFrameRate = fps;
}
const std::string& Application::version() {
    return W().options().version;
}
const std::string& Application::identifier() {
    return W().options().identifier;
}
const std::string& Application::persistentDataPath() {
    return W().options().dataDir;
}
const std::string& Application::assetsPath() {
    return W().options().assetsDir;
}
void Application::Quit() {
    W().RequestQuit();
}

void SceneManager::LoadScene(const std::string& name) {
    W().RequestScene(name);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    return W().RequestSceneAsync(name);
}
const std::string& SceneManager::ActiveSceneName() {
    return W().activeSceneName();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive)
        return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Mapped by hand rather than through the library's distributions, whose output differs
    // between standard libraries: the same seed must give the same level everywhere.
    __extension__ using u128 = unsigned __int128;
    u128 r = W().random()();
    return minInclusive + static_cast<int>((r * span) >> 64);
}

float Random::value() {
    uint64_t r = W().random()() >> 40;  // 24 bits
    return static_cast<float>(r) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) {
    return min + (max - min) * value();
}

void Random::InitState(uint64_t seed) {
    W().random().seed(seed);
}
