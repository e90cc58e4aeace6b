#pragma once
// Axis-aligned 2D contact shapes. The world tests every pair once per fixed step and sends
// OnTriggerEnter2D / OnTriggerExit2D to every component of both objects when an overlap begins
// or ends, provided at least one of the two shapes is a trigger. Shapes on the same object, or
// on an object and its descendants, never touch each other: they are one body.

#include <map>
#include <memory>
#include <utility>

#include "platform/Object.h"

struct Bounds2D {
    Vector2 min{0.0f};
    Vector2 max{0.0f};
    bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class Collider2D : public Component {
public:
    bool isTrigger = false;
    Vector2 offset{0.0f};

    virtual Bounds2D bounds() const = 0;
    virtual bool OverlapPoint(Vector2 point) const = 0;
    // World centre of the shape.
    Vector2 center() const;

protected:
    Collider2D() = default;
    Collider2D(const Collider2D&) = default;
};

class BoxCollider2D : public Behaviour<BoxCollider2D, Collider2D> {
public:
    Vector2 size{1.0f, 1.0f};
    Bounds2D bounds() const override;
    bool OverlapPoint(Vector2 point) const override;
    const char* TypeName() const override { return "BoxCollider2D"; }
};

class CircleCollider2D : public Behaviour<CircleCollider2D, Collider2D> {
public:
    float radius = 0.5f;
    // World radius: scaled by the larger of the object's x and y scale.
    float worldRadius() const;
    Bounds2D bounds() const override;
    bool OverlapPoint(Vector2 point) const override;
    const char* TypeName() const override { return "CircleCollider2D"; }
};

bool Overlaps(const Collider2D& a, const Collider2D& b);

// The pairs of shapes that touched after the last fixed step. The world runs one per fixed step.
class TriggerContacts {
public:
    // Tests every pair of the world's active shapes, then sends OnTriggerExit2D for the pairs
    // that parted and OnTriggerEnter2D for the pairs that met, through the world's logged hooks.
    void Step(World& world);
    void Clear() { touching_.clear(); }

private:
    struct Contact {
        std::weak_ptr<Component> a, b;
    };
    // Keyed by address in scene order: a pair keeps its key for as long as both shapes live.
    std::map<std::pair<const void*, const void*>, Contact> touching_;
};
