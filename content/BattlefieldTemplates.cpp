#include "content/BattlefieldTemplates.h"

#include "game/battlefield/Chest.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/Floor.h"
#include "game/battlefield/Gate.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/OccupantKind.h"
#include "game/battlefield/Princess.h"
#include "game/battlefield/RoomLabels.h"
#include "game/battlefield/Tower.h"
#include "platform/Physics2D.h"
#include "platform/Render.h"

namespace {

// Every floor is built at the scale of a moved one (Layout); what a floor holds undoes it, so that
// rooms, occupants and the hero keep their own proportions.
const Vector3 kFloorScale{Layout::kFloorScale.x, Layout::kFloorScale.y, Layout::kFloorScale.z};
const Vector3 kInFloor = Vector3(1.0f) / kFloorScale;
const Vector2 kRoom{Layout::kRoomW, Layout::kRoomH};
constexpr float kFloorLine = Layout::kFloorLine;

Prefab Make(const std::string& name, const std::string& tag, const std::string& sprite, Vector2 size) {
    Prefab p = GameObject::CreateTemplate(name);
    p->tag = tag;
    auto* r = p->AddComponent<SpriteRenderer>();
    r->sprite = sprite;
    r->size = size;
    r->sortingOrder = 5;
    return p;
}

// An occupant of a kind with its number label above it and a contact shape the hero's weapon can
// touch; a character has its idle, attack and fall states.
Prefab Occupant(const OccupantKind& kind, const OccupantKind::Art& art) {
    // A weapon is the hero's skin art, drawn at its own proportions as in his hand: stretched to
    // the others' width, a hammer's head took half of its neighbour's room.
    const Vector2 size{kind.source == OccupantKind::Weapon ? 0.0f : 1.0f, 1.2f};
    Prefab p = Make(std::string(art.name), std::string(kind.tag), std::string(art.sprite), size);
    auto* box = p->AddComponent<BoxCollider2D>();
    box->size = {0.8f, 1.2f};
    box->offset = {0.0f, 0.6f};
    auto* enemy = p->AddComponent<Enemy>();
    enemy->kind = OccupantKinds::IndexOf(kind);
    if (kind.animated) {
        auto* anim = p->AddComponent<SkeletonAnimation>();
        enemy->skeletonAnimation = anim;
        enemy->idle = {"idle"};
        enemy->attack = {"attack"};
        enemy->fall = {"fall"};
    }
    auto label = GameObject::CreateTemplate("Hp");
    label->transform.SetParent(&p->transform);
    label->transform.localPosition = {0.0f, 1.4f, 0.0f};
    auto* text = label->AddComponent<WorldText>();
    text->fontSize = 0.5f;
    enemy->Hp = text;
    return p;
}

// A contact shape over a figure that stands on its position (its art's pivot is its feet).
void StandingBox(GameObject& o, Vector2 size) {
    auto* box = o.AddComponent<BoxCollider2D>();
    box->size = size;
    // Half the height as offset puts the lower edge at the feet: a box 0.85 high is centred at
    // 0.425.
    box->offset = {0.0f, size.y * 0.5f};
}

// Created inside a floor: standing on its floor line, at its own proportions.
Prefab InFloor(Prefab p) {
    p->transform.localScale = kInFloor;
    // The position is in the floor's stretched units: -1.05 / 0.7 = -1.5, which the floor's own
    // 0.7 brings back to -1.05.
    p->transform.localPosition = {0.0f, kFloorLine / kFloorScale.y, 0.0f};
    return p;
}

BattlefieldTemplates Build() {
    BattlefieldTemplates t;

    t.floor = Make("Floor", "Floor", "FloorMiddle", kRoom / Vector2(kFloorScale));
    t.floor->transform.localScale = kFloorScale;
    t.floor->GetComponent<SpriteRenderer>()->sortingOrder = 0;
    t.floor->AddComponent<Floor>();
    t.floor->AddComponent<RoomLabels>();
    auto point = GameObject::CreateTemplate("Point");
    point->tag = "ValidDrop";
    point->transform.SetParent(&t.floor->transform);
    point->transform.localPosition = Vector3(Layout::kPointX, kFloorLine, 0.0f) / kFloorScale;

    const auto& enemies = OccupantKinds::EnemyTemplates();
    for (size_t i = 0; i < enemies.size(); ++i)
        t.enemies.push_back(InFloor(Occupant(*OccupantKinds::EnemyTemplateKind(i), enemies[i])));
    auto each = [](OccupantKind::Source source, std::vector<Prefab>& into) {
        const OccupantKind& kind = OccupantKinds::Of(source);
        for (const auto& art : kind.art) into.push_back(InFloor(Occupant(kind, art)));
    };
    each(OccupantKind::Weapon, t.weapons);
    each(OccupantKind::Multiplier, t.items);
    each(OccupantKind::Trap, t.traps);

    t.chest = InFloor(Make("Chest", "NormalLV", "Chest", {1.0f, 0.85f}));
    t.chest->AddComponent<Animator>();
    t.chest->AddComponent<Princess>();
    StandingBox(*t.chest, {0.9f, 0.85f});

    t.princess = InFloor(Make("Princess", "NormalLV", "Princess", {0.9f, 1.5f}));
    auto* princess = t.princess->AddComponent<Princess>();
    princess->skeletonAnimation = t.princess->AddComponent<SkeletonAnimation>();
    princess->idle = {"idle"};
    princess->victory = {"victory"};
    princess->cry = {"cry"};
    StandingBox(*t.princess, {0.8f, 1.5f});

    t.gate = InFloor(Make("Gate", "Gate", "Gate", {0.6f, 2.0f}));
    t.gate->AddComponent<Animator>();
    t.gate->AddComponent<Gate>();

    const OccupantKind& key = OccupantKinds::Of(OccupantKind::KeyFlag);
    t.key = InFloor(Make(std::string(key.art[0].name), std::string(key.tag), std::string(key.art[0].sprite),
                         {0.7f, 0.7f}));
    StandingBox(*t.key, {0.7f, 0.7f});
    t.key->AddComponent<Enemy>()->kind = OccupantKinds::IndexOf(key);

    t.chestBonus = InFloor(Make("Chest LV bonus", "Untagged", "ChestBonus", {1.0f, 0.9f}));
    t.chestBonus->AddComponent<Animator>();
    auto* bonusChest = t.chestBonus->AddComponent<Chest>();
    bonusChest->chest = {"chest"};
    StandingBox(*t.chestBonus, {Layout::kBonusChestW, 0.9f});

    t.princessBonus = InFloor(Make("PrincessLVBonus", "Princess", "PrincessBonus", {0.8f, 1.4f}));
    auto* bonusPrincess = t.princessBonus->AddComponent<Chest>();
    bonusPrincess->princess = {"princess"};
    StandingBox(*t.princessBonus, {Layout::kBonusPrincessW, 1.4f});
    return t;
}

}  // namespace

const BattlefieldTemplates& BattlefieldTemplates::Get() {
    static const BattlefieldTemplates templates = Build();
    return templates;
}

// Overwrites the tower's template fields and its two sprite names, so a tower that needs something
// of its own must set it after this call.
void BattlefieldTemplates::Equip(Tower& tower) const {
    tower.floorPrefab = floor;
    tower.chestPrefab = chest;
    tower.princessPrefab = princess;
    tower.gatePrefab = gate;
    tower.keyPrefab = key;
    tower.chestLVBonusPrefab = chestBonus;
    tower.princessLVBonusPrefab = princessBonus;
    tower.enemyPrefab = enemies;
    tower.weaponPrefab = weapons;
    tower.itemPrefab = items;
    tower.obstaclePrefab = traps;
    tower.top = topSprite;
    tower.middle = middleSprite;
}
