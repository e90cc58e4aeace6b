/*
 * Takes the distances the rule model needs from the game's own prefabs and keeps them in one
 * Geometry for the life of the process. The first call to GameGeometry() fills it from the floor
 * prefab, the hero's collider and a small level built to be measured; later calls return the same
 * object. Model() hands it to Build() with a level definition and a screen.
 */
#include "levelrules/GameGeometry.h"

#include <cmath>

#include "content/Battlefield.h"
#include "content/BattlefieldTemplates.h"
#include "content/CharacterTemplates.h"
#include "content/LevelFile.h"
#include "platform/Camera.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"

namespace RuleModel {

namespace {

// The tower cameras as the level builder places them: the hero's tower's and an enemy tower's.
void ReadTowerCameras(Geometry& g) {
    // Two towers are enough, the first flagged as the player's, so that both kinds of tower camera
    // can be read.
    LevelDefinition two;
    two.canDestroy = true;
    two.towers.resize(2);
    two.towers[0].player = true;
    const Prefab level = LevelFile::BuildLevel(two);
    for (int i = 0; i < level->transform.childCount(); ++i) {
        Transform* tower = level->transform.GetChild(i);
        for (int k = 0; k < tower->childCount(); ++k) {
            GameObject* cam = tower->GetChild(k)->gameObject();
            if (!cam->CompareTag("TowerCam"))
                continue;
            // Local to its tower, which is where the model measures from.
            (tower->gameObject()->CompareTag("PlayerTower") ? g.homeCamX : g.towerCamX) =
                cam->transform.localPosition.x;
            g.towerCamY = cam->transform.localPosition.y;
        }
    }
}

}  // namespace

const Geometry& GameGeometry() {
    // Initialised once, on the first call, so later changes to the templates are not seen here.
    static const Geometry geometry = [] {
        Geometry g;
        const Prefab& floor = BattlefieldTemplates::Get().floor;
        const Vector3 scale = floor->transform.localScale;
        g.floorScaleX = scale.x;
        g.floorScaleY = scale.y;
        for (int i = 0; i < floor->transform.childCount(); ++i) {
            GameObject* child = floor->transform.GetChild(i)->gameObject();
            // The first child with this tag wins; without one, pointX and pointY keep Geometry's
            // defaults.
            if (child->CompareTag("ValidDrop")) {
                g.pointX = child->transform.localPosition.x;
                g.pointY = child->transform.localPosition.y;
                break;
            }
        }
        if (auto* room = floor->GetComponent<SpriteRenderer>()) {
            // A floor mirrored by a negative scale still gives a positive room size.
            g.roomW = room->size.x * std::fabs(scale.x);
            g.roomH = room->size.y * std::fabs(scale.y);
        }
        if (auto* body = CharacterTemplates::Get().hero->GetComponent<BoxCollider2D>()) {
            g.heroW = body->size.x;
            g.heroH = body->size.y;
            g.grip = body->offset.y;  // the middle of his body, where a finger holds him
        }
        ReadTowerCameras(g);
        g.startX = kStartPointX;
        return g;
    }();
    return geometry;
}

Level Model(const LevelDefinition& definition, Screen screen, bool onScreen) {
    return Build(definition, GameGeometry(), screen, onScreen);
}

}  // namespace RuleModel
