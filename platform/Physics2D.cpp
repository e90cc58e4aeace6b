#include "platform/Physics2D.h"

#include <algorithm>
#include <cmath>

Vector2 Collider2D::center() const {
    return Vector2(transform().TransformPoint(Vector3(offset, 0.0f)));
}

Bounds2D BoxCollider2D::bounds() const {
    Vector3 s = transform().lossyScale();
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
        Vector2 nearest{std::clamp(c.x, box.min.x, box.max.x), std::clamp(c.y, box.min.y, box.max.y)};
        Vector2 d = c - nearest;
        float r = circle.worldRadius();
        return d.x * d.x + d.y * d.y <= r * r;
    }
    Bounds2D x = a.bounds(), y = b.bounds();
    return x.min.x <= y.max.x && y.min.x <= x.max.x && x.min.y <= y.max.y && y.min.y <= x.max.y;
}
