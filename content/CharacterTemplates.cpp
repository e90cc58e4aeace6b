#include "content/CharacterTemplates.h"

#include "content/BattlefieldTemplates.h"
#include "content/ResourcePaths.h"
#include "game/battlefield/DragCheck.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/LevelController.h"
#include "game/battlefield/OccupantKind.h"
#include "game/battlefield/Player.h"
#include "game/match/FallenLabel.h"
#include "game/match/PlayerController.h"
#include "game/match/RefusalShake.h"
#include "platform/Physics2D.h"
#include "platform/Registration.h"
#include "platform/Render.h"
#include "platform/Resources.h"

namespace {

const std::vector<std::string> kBossKinds = EnumNames::Names(LevelController::Boss::kBossPrefabNames);

// Entry 0 of a weapon family's list is its pick-up sound where the family has one; the others
// are its blows.
std::vector<AudioClip> Clips(const std::string& family, int count, bool pickupFirst) {
    std::vector<AudioClip> clips;
    for (int i = 0; i < count; ++i)
        clips.push_back({i == 0 && pickupFirst ? "get_weapon" : "attack_" + family});
    return clips;
}

Prefab BuildHero() {
    Prefab hero = GameObject::CreateTemplate("Hero");
    hero->transform.localPosition = {0.0f, 0.0f, -1.0f};  // in front of what he fights, for the finger
    // No sprite of his own: he is drawn as his skeleton, holding the weapon of his skin.
    auto* body = hero->AddComponent<BoxCollider2D>();
    body->size = {Layout::kHeroW, Layout::kHeroH};
    body->offset = {0.0f, Layout::kHeroGrip};
    auto* skeleton = hero->AddComponent<SkeletonAnimation>();
    auto* player = hero->AddComponent<Player>();
    auto* pc = hero->AddComponent<PlayerController>();
    hero->AddComponent<RefusalShake>();
    pc->skeletonAnimation = skeleton;
    pc->drag = {"drag"};
    pc->realese = {"release"};
    pc->win = {"win"};
    pc->dead = {"dead"};
    pc->pickUp = {"pickup"};
    pc->slap = {"slap"};
    for (const char* family : {"hand", "axe", "hammer", "knife", "pistol", "sword"}) {
        pc->idle.push_back({std::string("idle_") + family});
        pc->attack.push_back({std::string("attack_") + family});
    }
    pc->baseAtt = Clips("hand", 1, false);
    pc->axeAtt = Clips("axe", 4, true);
    pc->hammerAtt = Clips("hammer", 4, true);
    pc->knifeAtt = Clips("knife", 2, true);
    pc->pistolAtt = Clips("pistol", 1, false);
    pc->swordAtt = Clips("sword", 5, true);

    auto label = GameObject::CreateTemplate("HP");
    label->transform.SetParent(&hero->transform);
    // Above his head, below the ceiling of the room he stands in.
    label->transform.localPosition = {0.0f, 1.72f, 0.0f};
    auto* text = label->AddComponent<WorldText>();
    text->fontSize = 0.6f;
    text->sortingOrder = 30;
    player->HP = text;
    label->AddComponent<FallenLabel>()->standing = label->transform.localPosition;

    // The weapon reaches well in front of him, so that on a chest run he opens every chest he
    // passes; it is off while he is carried so nothing is touched on the way.
    auto weapon = GameObject::CreateTemplate("Weapon");
    weapon->tag = "Weapon";
    weapon->transform.SetParent(&hero->transform);
    auto* reach = weapon->AddComponent<BoxCollider2D>();
    reach->isTrigger = true;
    reach->size = {Layout::kWeaponReach, Layout::kWeaponHeight};
    reach->offset = {Layout::kWeaponReach / 2, Layout::kWeaponHeight / 2};
    weapon->AddComponent<DragCheck>();
    return hero;
}

Prefab BuildBoss(const std::string& kind) {
    Prefab boss = GameObject::CreateTemplate("Boss " + kind);
    boss->tag = "Boss";
    // The match controller places him only beside towers that stand side by side. On a stacked
    // level he keeps this spot, the same one beyond the stack (Layout's boss fight) where the
    // boss camera and his stand point expect him: at the level's origin he would stand over
    // the rooms, and his body, as near the finger as the hero's, would take the press meant for
    // a hero standing in front of him.
    boss->transform.localPosition = {Layout::kBossX, Layout::kBossY, 1.0f};
    auto* sprite = boss->AddComponent<SpriteRenderer>();
    sprite->sprite = "Boss_" + kind;
    sprite->size = {2.4f, 3.0f};
    sprite->sortingOrder = 5;
    auto* box = boss->AddComponent<BoxCollider2D>();
    box->size = {2.0f, 3.0f};
    box->offset = {0.0f, 1.5f};
    auto* enemy = boss->AddComponent<Enemy>();
    enemy->kind = OccupantKinds::IndexOf(OccupantKinds::Of(OccupantKind::BossOfLevel));
    enemy->skeletonAnimation = boss->AddComponent<SkeletonAnimation>();
    enemy->idle = {"idle"};
    enemy->attack = {"attack"};
    enemy->fall = {"fall"};
    auto label = GameObject::CreateTemplate("Hp");
    label->transform.SetParent(&boss->transform);
    label->transform.localPosition = {0.0f, Layout::kBossNumberHigh, 0.0f};
    auto* text = label->AddComponent<WorldText>();
    text->fontSize = 0.8f;
    enemy->Hp = text;
    return boss;
}

CharacterTemplates Build() {
    CharacterTemplates t;
    t.hero = BuildHero();
    for (auto& kind : kBossKinds) t.bosses.push_back(BuildBoss(kind));
    // The last template is never drawn as a bonus weapon: keep the rarest look there.
    t.bonusWeapons = BattlefieldTemplates::Get().weapons;
    return t;
}

}  // namespace

const CharacterTemplates& CharacterTemplates::Get() {
    static const CharacterTemplates templates = Build();
    return templates;
}

const std::vector<std::string>& OfferWeaponSprites() {
    static const std::vector<std::string> sprites = {"Skin_Sword3", "Skin_Ax2",     "Skin_Hammer3",
                                                     "Skin_Knife3", "Skin_Pistol2", "Skin_Sword6"};
    return sprites;
}

TH_AT_STARTUP {
    Resources::RegisterFolder(ResourcePaths::kBosses, [] { return CharacterTemplates::Get().bosses; });
    Resources::RegisterSprites(ResourcePaths::kCharacters, OfferWeaponSprites());
}
