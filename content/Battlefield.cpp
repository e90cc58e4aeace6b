#include "content/Battlefield.h"

#include "content/CharacterTemplates.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Point.h"
#include "game/battlefield/SnapController.h"
#include "game/economy/SFXController.h"
#include "game/match/BattleController.h"
#include "game/match/PlayerController.h"
#include "game/match/ViewKeeper.h"
#include "platform/Camera.h"
#include "platform/Render.h"

namespace {

Ref<AudioSource> Source(GameObject* parent, const std::string& name, const std::string& clip) {
    GameObject* o = GameObject::Create(name);
    o->transform.SetParent(&parent->transform);
    auto* source = o->AddComponent<AudioSource>();
    source->clip = {clip};
    return source;
}

}  // namespace

Battlefield Battlefield::Spawn(const Prefab& level) {
    Battlefield b;
    b.camera = GameObject::Create("Main Camera");
    b.camera->tag = "MainCamera";
    b.camera->transform.localPosition = {0.0f, 2.5f, -10.0f};
    b.camera->AddComponent<Camera>()->orthographicSize = 7.0f;
    b.camera->AddComponent<CameraBrain>()->defaultBlend = 0.6f;

    b.sounds = GameObject::Create("SFX");
    auto* sfx = b.sounds->AddComponent<SFXController>();
    sfx->dragSFX = Source(b.sounds, "Drag", "drag");
    sfx->dropSFX = Source(b.sounds, "Drop", "drop");
    sfx->dieSFX = Source(b.sounds, "Die", "die");
    sfx->att = Source(b.sounds, "Attack", "attack");
    sfx->getWeaponSFX = Source(b.sounds, "GetWeapon", "get_weapon");
    sfx->henshin = Source(b.sounds, "Henshin", "henshin");
    sfx->winning = Source(b.sounds, "Winning", "win");
    sfx->pickupItem = Source(b.sounds, "PickupItem", "pickup");
    sfx->trapSfx = Source(b.sounds, "Trap", "trap");
    sfx->lvBonus = Source(b.sounds, "LevelBonus", "bonus");

    b.startPoint = GameObject::Create("StartPoint");
    b.startPoint->transform.localPosition = {kStartPointX, Layout::kFloorLine, 0.0f};
    b.startPoint->AddComponent<Point>();

    // The controller comes before the hero: in scene order the level manager starts first and
    // the hero then applies the equipped skin over whatever the level manager set.
    b.controller = GameObject::Create("GameController");
    auto* snap = b.controller->AddComponent<SnapController>();
    snap->points.emplace_back(b.startPoint);
    auto* match = b.controller->AddComponent<BattleController>();
    // Above every camera of the level: it frames the hero and his next tower when those leave them out.
    GameObject* keeperCam = GameObject::Create("KeeperCam");
    keeperCam->transform.localPosition = {0.0f, 2.5f, -10.0f};
    auto* keeperLens = keeperCam->AddComponent<VirtualCamera>();
    keeperLens->Priority = 100;
    b.controller->AddComponent<ViewKeeper>()->keeper = keeperLens;

    b.hero = Instantiate(CharacterTemplates::Get().hero);
    b.hero->name = "Hero";  // combat finds him on a floor by this name
    if (auto* player = b.hero->GetComponent<Player>())
        player->die = sfx->dieSFX;
    match->playerController = b.hero->GetComponent<PlayerController>();

    if (level)
        b.level = Instantiate(level);
    return b;
}
