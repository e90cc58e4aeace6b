/*
 * Implements the tree of game objects, their transforms and components, and the copying and
 * destroying of them. A parent's child list, or the world's root list, owns each object in a world
 * through a shared_ptr, while links upwards are raw pointers. An object without a world is a
 * template: its data can be edited, but nothing is woken or scheduled for it. Changes to the tree
 * or to active states are made here first and then reported to the World. Instantiate copies a
 * whole tree, repairs references through the clone context, and only then attaches and wakes the
 * copy.
 */
#include "platform/Object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <stdexcept>

#include "platform/Debug.h"
#include "platform/World.h"

namespace detail {

// Returns a reference to the per-thread pointer, so that Instantiate can both set and restore it.
CloneContext*& CloneContext::Current() {
    thread_local CloneContext* current = nullptr;
    return current;
}

std::weak_ptr<GameObject> WeakOf(GameObject* object) {
    return object->weak_from_this();
}

std::weak_ptr<Component> WeakOfComponent(Component* component) {
    return component->weak_from_this();
}

std::weak_ptr<Transform> WeakOfTransform(Transform* transform) {
    auto owner = transform->gameObject()->weak_from_this().lock();
    if (!owner)
        return {};
    // A Transform is a member of its GameObject and has no reference count of its own. The
    // aliasing constructor shares the owner's count, so the weak pointer expires together with the
    // object.
    return std::shared_ptr<Transform>(owner, transform);
}

std::vector<Component*> AllComponents(bool includeInactive) {
    World* world = World::current();
    if (!world)
        return {};
    std::vector<Component*> out;
    for (Component* c : world->OrderedComponents()) {
        // Tests the object and not the component's own enabled flag, so disabled components on
        // active objects are included.
        if (includeInactive || c->gameObject()->activeInHierarchy())
            out.push_back(c);
    }
    return out;
}

}  // namespace detail

// ---------------------------------------------------------------- Transform

glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
    // Z first, then X, then Y, about the parent's axes.
    m *= glm::eulerAngleYXZ(glm::radians(localEulerAngles.y), glm::radians(localEulerAngles.x),
                            glm::radians(localEulerAngles.z));
    // glm multiplies on the right, so a point is scaled first, then rotated, then moved.
    return glm::scale(m, localScale);
}

glm::mat4 Transform::localToWorldMatrix() const {
    glm::mat4 m = LocalMatrix();
    // Each ancestor goes on the left, which gives root * ... * parent * local.
    for (const Transform* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
    return m;
}

Vector3 Transform::position() const {
    if (!parent_)
        return localPosition;
    // The local position is already in the parent's space, so only the parent's matrix applies;
    // this transform's own rotation and scale play no part.
    return Vector3(parent_->localToWorldMatrix() * glm::vec4(localPosition, 1.0f));
}

void Transform::SetPosition(Vector3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    // The parent matrix must be invertible, so no ancestor may have a zero scale.
    localPosition = Vector3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(world, 1.0f));
}

// Adds the angles axis by axis and does not compose rotations: a parent at z 30 and a child at z
// 15 give 45. The sum is sure to match the matrix when the whole chain turns about one axis.
Vector3 Transform::eulerAngles() const {
    Vector3 e = localEulerAngles;
    for (const Transform* p = parent_; p; p = p->parent_) e += p->localEulerAngles;
    return e;
}

void Transform::SetEulerAngles(Vector3 world) {
    // Undoes the sum of eulerAngles: a world z of 90 under a parent at 30 stores 60.
    localEulerAngles = parent_ ? world - parent_->eulerAngles() : world;
}

// Multiplies per axis and leaves rotation out, so the skew of a rotated child under an unevenly
// scaled parent does not show.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale;
    return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    return Vector3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return Vector3(glm::inverse(localToWorldMatrix()) * glm::vec4(world, 1.0f));
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    return &children_[static_cast<size_t>(index)]->transform;
}

// Looks at direct children only, one path part per level: "A/B" finds a child "A" and then
// searches it for "B". If that fails, the next sibling named "A" is tried. Inactive objects are
// found too.
Transform* Transform::Find(std::string_view name) const {
    auto slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (auto& child : children_) {
        if (child->name == head) {
            if (slash == std::string_view::npos)
                return &child->transform;
            if (auto* found = child->transform.Find(name.substr(slash + 1)))
                return found;
        }
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    // A root of a world is looked up among the world's roots. A template root searches its own
    // children, is not found there and gets 0.
    const auto& siblings = parent_          ? parent_->children_
                           : owner_->world_ ? owner_->world_->roots()
                                            : children_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == owner_)
            return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_)
        return;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == owner_; });
    if (it == siblings.end())
        return;
    // Keeps a reference, because the erase below could otherwise free the object.
    auto self = *it;
    siblings.erase(it);
    // The index counts the siblings without this one: moving A in [A,B,C] to 2 leaves [B,C] and
    // inserts at 2, giving [B,C,A].
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, self);
    if (owner_->world_)
        owner_->world_->MarkStructureChanged();
}

void Transform::SetAsLastSibling() {
    if (parent_)
        SetSiblingIndex(parent_->childCount());
}

// A transform counts as a child of itself, which lets SetParent refuse an object as its own parent
// with the same test.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor)
            return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_)
        return;
    if (parent && parent->IsChildOf(this))
        throw std::logic_error("SetParent would make a cycle");
    World* world = owner_->world_;
    // Every object of a tree shares one world pointer, and a template's is null; SetParent does
    // not update it, so both sides must already agree.
    if (parent && parent->owner_->world_ != world)
        throw std::logic_error("SetParent across a world and a template");

    // Read before any link changes, as these values are computed through the old parent.
    const Vector3 worldPos = position();
    const Vector3 worldEuler = eulerAngles();
    const Vector3 worldScale = lossyScale();
    const bool wasActive = owner_->activeInHierarchy();

    std::shared_ptr<GameObject> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == owner_; });
        // Holds the object while no list owns it. The lookup relies on the rule that a set parent
        // lists this object among its children.
        self = *it;
        siblings.erase(it);
    } else if (world) {
        self = world->TakeRoot(owner_);
    } else {
        self = owner_->shared_from_this();
    }

    parent_ = parent;
    if (parent) {
        parent->children_.push_back(self);
    } else if (world) {
        world->AddRoot(self);
    } else {
        // A detached template root stays alive through whoever holds it; nothing to own here.
    }

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetEulerAngles(worldEuler);
        // A world scale of 2 under a parent scale of 4 stores 0.5. Where the parent's axis is 0
        // the result is set to 0, which avoids a division by zero.
        Vector3 parentScale = parent ? parent->lossyScale() : Vector3(1.0f);
        for (int i = 0; i < 3; ++i) localScale[i] = parentScale[i] != 0 ? worldScale[i] / parentScale[i] : 0;
    }
    if (world) {
        world->MarkStructureChanged();
        // An active object moved under an inactive parent changes state without its own flag
        // changing, so the effective states are compared.
        bool nowActive = owner_->activeInHierarchy();
        if (nowActive != wasActive)
            world->NotifyActiveChanged(*owner_, nowActive);
    }
}

// ---------------------------------------------------------------- GameObject

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    World* world = World::current();
    if (!world)
        throw std::logic_error("GameObject::Create with no world");
    auto object = std::shared_ptr<GameObject>(new GameObject(std::move(name)));
    object->world_ = world;
    // The world's root list now shares ownership; the pointer returned to the caller does not own
    // the object.
    world->AddRoot(object);
    return object.get();
}

// With no world to own it, the object lives as long as someone holds the returned pointer.
std::shared_ptr<GameObject> GameObject::CreateTemplate(std::string name) {
    return std::shared_ptr<GameObject>(new GameObject(std::move(name)));
}

GameObject* GameObject::Find(std::string_view name) {
    World* world = World::current();
    if (!world)
        return nullptr;
    GameObject* found = nullptr;
    for (auto& root : world->roots()) {
        root->ForEachInTree([&](GameObject& o) {
            // ForEachInTree cannot stop early, so the test of `found` keeps the first match while
            // the rest of the tree is visited.
            if (!found && o.name == name && o.activeInHierarchy())
                found = &o;
        });
        if (found)
            break;
    }
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    auto all = FindGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    World* world = World::current();
    if (!world)
        return out;
    // Stops at an inactive object and so skips everything below it. Parents come before their
    // children, and FindWithTag takes the first result.
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (!o.active_)
            return;
        if (o.tag == tag)
            out.push_back(&o);
        for (auto& child : o.transform.children_) walk(*child);
    };
    for (auto& root : world->roots()) walk(*root);
    return out;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform; t; t = t->parent())
        if (!t->gameObject()->active_)
            return false;
    return true;
}

void GameObject::SetActive(bool value) {
    if (active_ == value)
        return;
    bool wasActive = activeInHierarchy();
    active_ = value;
    bool nowActive = activeInHierarchy();
    // Under an inactive parent the flag is stored but the effective state stays the same, so
    // nothing is reported.
    if (world_ && wasActive != nowActive)
        world_->NotifyActiveChanged(*this, nowActive);
}

void GameObject::ForEachInTree(const std::function<void(GameObject&)>& fn) {
    // Called before the copy is taken, so children that `fn` adds to this object are visited as
    // well.
    fn(*this);
    // Copy: the callback may reparent children.
    auto children = transform.children_;
    for (auto& child : children) child->ForEachInTree(fn);
}

void GameObject::AttachComponent(std::shared_ptr<Component> component) {
    component->owner_ = this;
    components_.push_back(component);
    if (world_) {
        world_->MarkStructureChanged();
        // On an inactive object the component is only added; the world hears of the object through
        // NotifyActiveChanged once it becomes active.
        if (activeInHierarchy())
            world_->Wake(*this);
    }
}

// ---------------------------------------------------------------- Component

void Component::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    enabled_ = value;
    // The flag may be set before the component is attached or on a template; there is then no
    // world to tell.
    if (owner_ && owner_->world_)
        owner_->world_->NotifyEnabledChanged(*this);
}

const char* Component::TypeName() const {
    // Gives the dynamic type, but the text depends on the compiler and may be mangled, so it
    // should not be stored or compared with a written name.
    return typeid(*this).name();
}

Coroutine Component::StartCoroutine(IEnumerator routine) {
    if (!owner_ || !owner_->world_)
        throw std::logic_error("StartCoroutine on a component outside a world");
    if (!owner_->activeInHierarchy()) {
        Debug::LogWarning("Coroutine couldn't be started because the game object '" + owner_->name +
                          "' is inactive");
        // An inactive object is met with a warning and an empty handle, unlike a missing world,
        // which throws.
        return {};
    }
    return owner_->world_->StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(const Coroutine& routine) {
    if (owner_ && owner_->world_)
        owner_->world_->StopRoutine(routine);
}

void Component::StopAllCoroutines() {
    if (owner_ && owner_->world_)
        owner_->world_->StopRoutinesOf(*this);
}

// ---------------------------------------------------------------- Instantiate / Destroy

std::shared_ptr<GameObject> CloneTree(const GameObject& original, World* world, detail::CloneContext& ctx) {
    auto copy = std::shared_ptr<GameObject>(new GameObject(original.name));
    copy->tag = original.tag;
    // The flag is copied directly, so no change is reported while the tree is still being built.
    copy->active_ = original.active_;
    copy->world_ = world;
    copy->transform.localPosition = original.transform.localPosition;
    copy->transform.localEulerAngles = original.transform.localEulerAngles;
    copy->transform.localScale = original.transform.localScale;
    // Records which copy stands for which original, so that references within the tree can be
    // redirected.
    ctx.objects[&original] = copy.get();
    for (auto& component : original.components_) {
        if (component->destroyed_)
            continue;
        auto clone = component->Clone();
        clone->owner_ = copy.get();
        ctx.components[component.get()] = clone.get();
        ctx.byOwner[std::weak_ptr<const void>(component)] = {component.get(), clone};
        // Moved last: the maps above still needed the pointer, which is empty afterwards.
        copy->components_.push_back(std::move(clone));
    }
    for (auto& child : original.transform.children_) {
        auto childCopy = CloneTree(*child, world, ctx);
        childCopy->transform.parent_ = &copy->transform;
        copy->transform.children_.push_back(std::move(childCopy));
    }
    return copy;
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    if (!original)
        throw std::invalid_argument("Instantiate of a missing template");
    // The parent's world takes precedence over the current one; a parent inside a template has
    // none, so the call throws.
    World* world = parent ? parent->gameObject()->world() : World::current();
    if (!world)
        throw std::logic_error("Instantiate with no world");

    detail::CloneContext ctx;
    // Saved so that an Instantiate nested inside a component's Clone gives the outer call its
    // context back.
    detail::CloneContext* outer = detail::CloneContext::Current();
    detail::CloneContext::Current() = &ctx;
    std::shared_ptr<GameObject> copy;
    try {
        copy = CloneTree(*original, world, ctx);
    } catch (...) {
        // Without this, the pointer would go on naming a context that has left the stack.
        detail::CloneContext::Current() = outer;
        throw;
    }
    detail::CloneContext::Current() = outer;
    // Run only now, because a reference may point to an object that was copied later than its
    // holder.
    for (auto& fix : ctx.fixups) fix();

    copy->name = original->name + "(Clone)";
    // Like the engine: the copy keeps its local placement under the new parent.
    world->AddRoot(copy);
    // SetParent takes a parentless object out of the world's roots, so the copy has to be added
    // there first.
    if (parent)
        copy->transform.SetParent(parent, false);
    world->MarkStructureChanged();
    // Checked after parenting, so a copy placed under an inactive parent is not woken here.
    if (copy->activeInHierarchy())
        world->Wake(*copy);
    return copy.get();
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Vector3 eulerAngles,
                        Transform* parent) {
    GameObject* copy = Instantiate(original, parent);
    // Both values are in world space even with a parent, and they are set after the other overload
    // has made its Wake call.
    copy->transform.SetPosition(position);
    copy->transform.SetEulerAngles(eulerAngles);
    return copy;
}

void Destroy(GameObject* object, float delay) {
    if (!object)
        return;
    // A null object is ignored, but a template is refused because it has no world to schedule the
    // destruction.
    if (!object->world())
        throw std::logic_error("Destroy of a template");
    object->world()->ScheduleDestroy(object, delay);
}

void Destroy(Component* component, float delay) {
    // A component that was never attached is ignored, just like null.
    if (!component || !component->gameObject())
        return;
    World* world = component->gameObject()->world();
    if (!world)
        throw std::logic_error("Destroy of a template component");
    world->ScheduleDestroy(component, delay);
}

void DontDestroyOnLoad(GameObject* object) {
    // Does nothing for null or for a template.
    if (object && object->world())
        object->world()->KeepAcrossLoads(object);
}
