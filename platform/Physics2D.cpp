/*
 * Computes world-space boxes and circles for colliders and turns their overlaps into enter and
 * exit hooks. Each step collects the pairs of active shapes that touch now and compares them with
 * the pairs kept from the step before: those only in the old set get exits, those only in the new
 * set get enters. Exits go out first, then the new set is stored, then enters are sent.
 */
#include "platform/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/World.h"

Vector2 Collider2D::center() const {
    return Vector2(transform().TransformPoint(Vector3(offset, 0.0f)));
}

Bounds2D BoxCollider2D::bounds() const {
    Vector3 s = transform().lossyScale();
    // A mirrored object has a negative scale: size 2 at scale -1.5 gives a half width of 1.5.
    // Without abs, min would exceed max and no point could lie inside.
    Vector2 half{std::abs(size.x * s.x) * 0.5f, std::abs(size.y * s.y) * 0.5f};
    Vector2 c = center();
    return {c - half, c + half};
}

bool BoxCollider2D::OverlapPoint(Vector2 point) const {
    return bounds().Contains(point);
}

float CircleCollider2D::worldRadius() const {
    Vector3 s = transform().lossyScale();
    return radius * std::max(std::abs(s.x), std::abs(s.y));
}

Bounds2D CircleCollider2D::bounds() const {
    float r = worldRadius();
    Vector2 c = center();
    return {c - Vector2(r), c + Vector2(r)};
}

bool CircleCollider2D::OverlapPoint(Vector2 point) const {
    Vector2 d = point - center();
    float r = worldRadius();
    return d.x * d.x + d.y * d.y <= r * r;
}

bool Overlaps(const Collider2D& a, const Collider2D& b) {
    auto* ca = dynamic_cast<const CircleCollider2D*>(&a);
    auto* cb = dynamic_cast<const CircleCollider2D*>(&b);
    if (ca && cb) {
        Vector2 d = ca->center() - cb->center();
        float r = ca->worldRadius() + cb->worldRadius();
        return d.x * d.x + d.y * d.y <= r * r;
    }
    if (ca || cb) {
        const CircleCollider2D& circle = ca ? *ca : *cb;
        Bounds2D box = (ca ? b : a).bounds();
        Vector2 c = circle.center();
        // The point of the box nearest the circle's centre. For a box from -1 to 1 on both axes
        // and a centre at (2, 0) it is (1, 0), so a radius of 1 just touches; a centre inside the
        // box gives distance 0.
        Vector2 nearest{std::clamp(c.x, box.min.x, box.max.x), std::clamp(c.y, box.min.y, box.max.y)};
        Vector2 d = c - nearest;
        float r = circle.worldRadius();
        return d.x * d.x + d.y * d.y <= r * r;
    }
    Bounds2D x = a.bounds(), y = b.bounds();
    return x.min.x <= y.max.x && y.min.x <= x.max.x && x.min.y <= y.max.y && y.min.y <= x.max.y;
}

namespace {

// Every component of `self`'s object hears of the contact, as a hook of its own.
void Send(World& world, Collider2D& self, Collider2D* other, bool enter) {
    // A copy of the list, so a hook may add or remove components without upsetting the loop, and
    // each one stays alive until its turn.
    auto components = self.gameObject()->components();
    for (auto& c : components) {
        if (c->destroyed())
            continue;
        if (enter)
            world.Invoke(*c, "OnTriggerEnter2D", [&] { c->OnTriggerEnter2D(other); });
        else
            world.Invoke(*c, "OnTriggerExit2D", [&] { c->OnTriggerExit2D(other); });
    }
}

}  // namespace

void TriggerContacts::Step(World& world) {
    std::vector<Collider2D*> shapes;
    for (Component* c : world.OrderedComponents()) {
        auto* shape = dynamic_cast<Collider2D*>(c);
        // A disabled shape is left out, so its contacts end with exit hooks just as if it had
        // moved away.
        if (shape && !shape->destroyed() && shape->isActiveAndEnabled())
            shapes.push_back(shape);
    }
    std::map<std::pair<const void*, const void*>, Contact> touching;
    for (size_t i = 0; i < shapes.size(); ++i) {
        for (size_t j = i + 1; j < shapes.size(); ++j) {
            Collider2D* a = shapes[i];
            Collider2D* b = shapes[j];
            if (!a->isTrigger && !b->isTrigger)
                continue;
            if (a->transform().IsChildOf(&b->transform()) || b->transform().IsChildOf(&a->transform()))
                continue;
            if (!Overlaps(*a, *b))
                continue;
            touching[{a, b}] = Contact{a->weak_from_this(), b->weak_from_this()};
        }
    }
    // A pair where one shape is gone hears nothing: there is no one left to tell of the other.
    for (auto& [key, contact] : touching_) {
        if (touching.count(key))
            continue;
        // The key's addresses may belong to freed shapes and are only compared; the weak handles
        // tell whether both still exist.
        auto a = std::dynamic_pointer_cast<Collider2D>(contact.a.lock());
        auto b = std::dynamic_pointer_cast<Collider2D>(contact.b.lock());
        if (a && b && !a->destroyed() && !b->destroyed()) {
            Send(world, *a, b.get(), false);
            Send(world, *b, a.get(), false);
        }
    }
    // Worked out against the old touching_ before it is replaced, and held strongly so that the
    // enter hooks of earlier pairs cannot free a shape still waiting here.
    std::vector<std::pair<std::shared_ptr<Component>, std::shared_ptr<Component>>> entered;
    for (auto& [key, contact] : touching)
        if (!touching_.count(key))
            entered.emplace_back(contact.a.lock(), contact.b.lock());
    // Recorded before the enter hooks run, so a hook that destroys a shape is seen next step.
    touching_ = std::move(touching);
    for (auto& [a, b] : entered) {
        auto* ca = static_cast<Collider2D*>(a.get());
        auto* cb = static_cast<Collider2D*>(b.get());
        if (ca->destroyed() || cb->destroyed())
            continue;
        Send(world, *ca, cb, true);
        if (!cb->destroyed() && !ca->destroyed())
            Send(world, *cb, ca, true);
    }
}
