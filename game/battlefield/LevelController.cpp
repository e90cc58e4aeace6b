#include "game/battlefield/LevelController.h"

#include <algorithm>

#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "game/battlefield/Battle.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "game/match/PlayerController.h"
#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/Resources.h"
#include "platform/ui/UI.h"

void LevelController::Awake() {
    for (auto& prefab : Resources::LoadAll("Prefab/Character/Boss")) bossPrefab.push_back(prefab);
    AddBoss(gameObject());
    for (auto& sprite : Resources::LoadAllSprites("Prefab/Character")) WeaponADS.push_back(sprite);
    WP1 = GameObject::FindWithTag("WP1");
    WP2 = GameObject::FindWithTag("WP2");
}

void LevelController::Start() {
    player = FindObjectOfType<Player>();
    AddWeaponAds(WP1.get());
    AddWeaponAds(WP2.get());
    Add();
    SorCam();
}

void LevelController::Update() {
    // Once, on the first frame: from then on his number is the fights' to change.
    if (!setHp) {
        if (player)
            player->maxHp = static_cast<float>(playerHP);
        setHp = true;
    }
    SortTower();
}

// A boss of HP 0, or of a kind outside the list, means a level without one.
void LevelController::AddBoss(GameObject* parent) {
    if (boss.HP == 0 || boss.bossPrefab < Boss::Bunny || boss.bossPrefab >= Boss::BossPrefabCount)
        return;
    if (static_cast<size_t>(boss.bossPrefab) >= bossPrefab.size())
        return;
    GameObject* copy = Instantiate(bossPrefab[static_cast<size_t>(boss.bossPrefab)], &parent->transform);
    if (auto* enemy = copy->GetComponent<Enemy>()) {
        enemy->MaxHp = boss.HP;
        if (enemy->Hp)
            enemy->Hp->text = std::to_string(boss.HP);
    }
}

void LevelController::AddWeaponAds(GameObject* button) {
    if (!button || button->transform.childCount() < 2)
        return;
    if (auto* label = button->transform.GetChild(1)->gameObject()->GetComponent<UIText>())
        label->text = std::to_string(adsWeaponValue);
}

void LevelController::Add() {
    Transform& root = transform();
    for (int i = 0; i < root.childCount(); ++i) {
        GameObject* child = root.GetChild(i)->gameObject();
        if (auto* battle = child->GetComponent<Battle>()) {
            if (std::find(towerInside.begin(), towerInside.end(), battle) == towerInside.end())
                towerInside.emplace_back(battle);
        }
        for (int k = 0; k < child->transform.childCount(); ++k) {
            GameObject* cam = child->transform.GetChild(k)->gameObject();
            if (!cam->CompareTag("TowerCam"))
                continue;
            if (auto* v = cam->GetComponent<VirtualCamera>())
                camera.emplace_back(v);
        }
    }
}

// The first tower's camera leads; switching a tower's camera off hands the view to the next.
void LevelController::SorCam() {
    for (size_t i = 0; i < camera.size(); ++i)
        if (camera[i])
            camera[i]->Priority = 10 - static_cast<int>(i);
}

// Every frame, so a tower added late is chained too; a target set in the scene is kept, only
// the first tower always sends its floors to the hero's.
void LevelController::SortTower() {
    if (towerInside.empty())
        return;
    if (GameObject* home = GameObject::FindWithTag("PlayerTower"))
        if (towerInside[0])
            towerInside[0]->pTower = home->GetComponent<Tower>();
    for (size_t i = 1; i < towerInside.size(); ++i) {
        Battle* battle = towerInside[i].get();
        if (battle && !battle->pTower && towerInside[i - 1])
            battle->pTower = towerInside[i - 1]->GetComponent<Tower>();
    }
}

void LevelController::ChangeSkin() {
    Ref<LevelController> self = this;
    Tovren::TovrenAdsSdk::ShowRewarded(
        [self](bool rewarded) {
            if (!rewarded || !self)
                return;
            Transform& t = self->transform();
            if (t.childCount() > 0 && PlayerController::Instance)
                PlayerController::Instance->ChangeSkin(t.GetChild(0)->gameObject()->name);
            if (Player::Instance)
                Player::Instance->maxHp += static_cast<float>(self->adsWeaponValue);
            Debug::Log("Watching ADS");
        },
        "mainscene", {"log", 1});
}
