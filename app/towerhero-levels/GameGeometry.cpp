/*
 * Builds the rule model's geometry out of the floor template's own transform, so the model
 * measures with the numbers the template carries. Level definitions turned into models through
 * Model() share one copy, made on the first call.
 */
#include "app/towerhero-levels/GameGeometry.h"

#include "content/Battlefield.h"
#include "content/BattlefieldTemplates.h"

namespace RuleModel {

const Geometry& GameGeometry() {
    static const Geometry geometry = [] {
        Geometry g;
        const Prefab& floor = BattlefieldTemplates::Get().floor;
        const Vector3 scale = floor->transform.localScale;
        g.floorScaleX = scale.x;
        g.floorScaleY = scale.y;
        // The first child tagged ValidDrop sets the point; later ones are not looked at.
        for (int i = 0; i < floor->transform.childCount(); ++i) {
            GameObject* child = floor->transform.GetChild(i)->gameObject();
            if (child->CompareTag("ValidDrop")) {
                g.pointX = child->transform.localPosition.x;
                g.pointY = child->transform.localPosition.y;
                break;
            }
        }
        g.startX = kStartPointX;
        return g;
    }();
    return geometry;
}

Level Model(const LevelDefinition& definition) {
    return Build(definition, GameGeometry());
}

}  // namespace RuleModel
