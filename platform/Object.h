#pragma once
// The object model the game is written against: scene objects with a transform and an ordered
// list of components, weak handles that read as none once their target is destroyed, and
// templates that are copied with Instantiate.
//
// Ownership: a world owns its root objects, an object owns its children and its components.
// Everything else holds a Ref<T>. Templates are detached trees (no world) kept alive by whoever
// built them; they are never awake and never part of a frame.

#include <glm/glm.hpp>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Color = glm::vec4;

class Component;
class GameObject;
class Transform;
class World;
class Collider2D;
class IEnumerator;
class Coroutine;

namespace detail {

// Active while Instantiate copies a tree: handles copied during that time are remembered, and
// once every copy exists, the ones that pointed inside the original are pointed at the copy.
struct CloneContext {
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;
    // The same copies found by the original's ownership, so that a handle to a type that is
    // only declared where it is copied can still be remapped.
    struct Copied {
        const Component* original;
        std::shared_ptr<Component> copy;
    };
    std::map<std::weak_ptr<const void>, Copied, std::owner_less<>> byOwner;
    std::vector<std::function<void()>> fixups;
    static CloneContext*& Current();
};

std::weak_ptr<GameObject> WeakOf(GameObject* object);
std::weak_ptr<Component> WeakOfComponent(Component* component);
std::weak_ptr<Transform> WeakOfTransform(Transform* transform);

}  // namespace detail

// A weak handle. Tests as false (and compares equal to nullptr) once the target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Assign(target); }
    Ref(const Ref& other) : ptr_(other.ptr_) {
        if (auto* ctx = detail::CloneContext::Current())
            RegisterFixup(*ctx);
    }
    Ref& operator=(const Ref& other) = default;
    Ref(Ref&&) noexcept = default;
    Ref& operator=(Ref&&) noexcept = default;

    // The pointer is only ever read out by name: a raw pointer kept in a member would dangle
    // once its target is destroyed, where the handle would read as none.
    T* get() const { return ptr_.lock().get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !ptr_.expired(); }

    bool operator==(std::nullptr_t) const { return ptr_.expired(); }
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return get() == other.get();
    }
    template <class U>
    requires std::is_convertible_v<U*, const T*> || std::is_convertible_v<T*, const U*>
    bool operator==(U* other) const { return get() == other; }

    void reset() { ptr_.reset(); }

private:
    void Assign(T* target);
    void RegisterFixup(detail::CloneContext& ctx);

    std::weak_ptr<T> ptr_;
};

// Position, rotation (Euler degrees) and scale relative to the parent, and the place in the tree.
class Transform {
public:
    Vector3 localPosition{0.0f};
    Vector3 localEulerAngles{0.0f};
    Vector3 localScale{1.0f};

    GameObject* gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    // With worldPositionStays the object keeps where it is on screen; otherwise it keeps its
    // local values. A null parent makes it a root of its world.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // Direct child by name; "a/b" walks down. Null when there is none.
    Transform* Find(std::string_view name) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* ancestor) const;

    glm::mat4 localToWorldMatrix() const;
    Vector3 position() const;
    void SetPosition(Vector3 world);
    Vector3 eulerAngles() const;
    void SetEulerAngles(Vector3 world);
    Vector3 lossyScale() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

private:
    friend class GameObject;
    friend class World;
    friend std::shared_ptr<GameObject> CloneTree(const GameObject& original, World* world,
                                                 detail::CloneContext& ctx);
    glm::mat4 LocalMatrix() const;

    GameObject* owner_ = nullptr;
    Transform* parent_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    std::string name;
    std::string tag = "Untagged";
    Transform transform;

    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // A new object at the root of the current world.
    static GameObject* Create(std::string name = "GameObject");
    // A detached object: the start of a template.
    static std::shared_ptr<GameObject> CreateTemplate(std::string name);

    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const { return tag == t; }
    World* world() const { return world_; }
    bool isTemplate() const { return world_ == nullptr; }
    // True from the moment Destroy is called on it or an ancestor.
    bool isDestroying() const { return destroying_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Calls `fn` on this object and every descendant, parents before children.
    void ForEachInTree(const std::function<void(GameObject&)>& fn);

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend std::shared_ptr<GameObject> CloneTree(const GameObject& original, World* world,
                                                 detail::CloneContext& ctx);
    explicit GameObject(std::string n) : name(std::move(n)) { transform.owner_ = this; }
    void AttachComponent(std::shared_ptr<Component> component);

    World* world_ = nullptr;
    bool active_ = true;
    bool destroying_ = false;
    std::vector<std::shared_ptr<Component>> components_;
};

// Base of everything attached to an object. Hooks are called by the world in the documented
// frame order; an exception thrown by a hook is logged and the frame goes on.
class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const { return owner_->transform; }
    const std::string& name() const { return owner_->name; }
    bool CompareTag(std::string_view t) const { return owner_->CompareTag(t); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }
    // OnDestroy has run (or it never woke and was torn down): it is no longer on its object.
    bool destroyed() const { return destroyed_; }

    template <class T>
    T* GetComponent() const {
        return owner_->GetComponent<T>();
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return owner_->GetComponentInChildren<T>(includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        return owner_->GetComponentInParent<T>();
    }

    // Runs the routine at once up to its first wait; it then resumes as its waits end. It stops
    // when this component is destroyed or its object is deactivated.
    Coroutine StartCoroutine(IEnumerator routine);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D* /*other*/) {}
    virtual void OnMouseDown() {}
    virtual void OnMouseDrag() {}
    virtual void OnMouseUp() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // Orders this class among the others in each phase (lower first); scene order otherwise.
    virtual int ExecutionOrder() const { return 0; }
    virtual std::shared_ptr<Component> Clone() const = 0;
    virtual const char* TypeName() const;

protected:
    Component() = default;
    // A copy keeps the data and the enabled flag, and starts a life of its own.
    Component(const Component& other) : std::enable_shared_from_this<Component>(), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;

private:
    friend class GameObject;
    friend class World;
    friend std::shared_ptr<GameObject> CloneTree(const GameObject& original, World* world,
                                                 detail::CloneContext& ctx);
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable was called and OnDisable not since
    bool destroyed_ = false;
};

// Components derive from Behaviour<Self> to be copyable by Instantiate.
template <class Derived, class Base = Component>
class Behaviour : public Base {
public:
    std::shared_ptr<Component> Clone() const override {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
};

// A template object (detached tree) kept alive by its holder.
using Prefab = std::shared_ptr<GameObject>;

// Copies `original` (template or live object) with all its children and components under
// `parent` (or at the root), names the copy "<name>(Clone)", and wakes it up.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Vector3 position, Vector3 eulerAngles, Transform* parent);
inline GameObject* Instantiate(const Prefab& original, Transform* parent = nullptr) {
    return Instantiate(original.get(), parent);
}
// Takes effect at the end of the frame, or after `delay` seconds of game time.
void Destroy(GameObject* object, float delay = 0.0f);
void Destroy(Component* component, float delay = 0.0f);
void DontDestroyOnLoad(GameObject* object);

template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// ---- implementation of the templates ----

namespace detail {
// Every live component of the current world in scene order.
std::vector<Component*> AllComponents(bool includeInactive);
}  // namespace detail

template <class T>
void Ref<T>::Assign(T* target) {
    if (!target)
        return;
    if constexpr (std::is_same_v<T, GameObject>) {
        ptr_ = detail::WeakOf(target);
    } else if constexpr (std::is_same_v<T, Transform>) {
        ptr_ = detail::WeakOfTransform(target);
    } else {
        static_assert(std::is_base_of_v<Component, T>,
                      "Ref<T> needs a GameObject, a Transform or a Component");
        auto weak = detail::WeakOfComponent(target);
        if (auto strong = weak.lock())
            ptr_ = std::shared_ptr<T>(strong, target);
    }
}

template <class T>
void Ref<T>::RegisterFixup(detail::CloneContext& ctx) {
    if (ptr_.expired())
        return;
    if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>) {
        T* old = ptr_.lock().get();
        ctx.fixups.push_back([this, old, &ctx] {
            const GameObject* owner;
            if constexpr (std::is_same_v<T, GameObject>)
                owner = old;
            else
                owner = old->gameObject();
            auto it = ctx.objects.find(owner);
            if (it == ctx.objects.end())
                return;
            if constexpr (std::is_same_v<T, GameObject>)
                Assign(it->second);
            else
                Assign(&it->second->transform);
        });
    } else {
        // T may be only declared here: find the copy by ownership and keep the handle's offset
        // inside the object, which is the same in a copy of the same type.
        std::weak_ptr<const void> key = ptr_;
        const void* old = ptr_.lock().get();
        ctx.fixups.push_back([this, key, old, &ctx] {
            auto it = ctx.byOwner.find(key);
            if (it == ctx.byOwner.end())
                return;
            const auto* base = reinterpret_cast<const char*>(it->second.original);
            auto* copyBase = reinterpret_cast<char*>(it->second.copy.get());
            T* target = reinterpret_cast<T*>(copyBase + (static_cast<const char*>(old) - base));
            ptr_ = std::shared_ptr<T>(it->second.copy, target);
        });
    }
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    AttachComponent(std::move(component));
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_)
            return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_)
            out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && !isTemplate())
        return nullptr;
    if (auto* t = GetComponent<T>())
        return t;
    for (auto& child : transform.children_) {
        if (!includeInactive && !child->active_)
            continue;
        if (auto* t = child->GetComponentInChildren<T>(includeInactive))
            return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!includeInactive && !o.active_)
            return;
        for (auto* t : o.GetComponents<T>()) out.push_back(t);
        for (auto& child : o.transform.children_) walk(*child);
    };
    walk(*this);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>())
            return c;
    return nullptr;
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
    for (auto* c : detail::AllComponents(includeInactive))
        if (auto* t = dynamic_cast<T*>(c))
            return t;
    return nullptr;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (auto* c : detail::AllComponents(includeInactive))
        if (auto* t = dynamic_cast<T*>(c))
            out.push_back(t);
    return out;
}
