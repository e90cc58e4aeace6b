#include "game/match/BattleController.h"

#include <cmath>

#include "TovrenSdk/TovrenSdk.h"
#include "game/battlefield/Chest.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/LevelController.h"
#include "game/battlefield/NumberText.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Princess.h"
#include "game/battlefield/Tower.h"
#include "game/economy/SFXController.h"
#include "game/match/MainMenuButtonEffect.h"
#include "game/match/PlayerController.h"
#include "platform/Camera.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "platform/Tween.h"
#include "platform/World.h"

Ref<BattleController> BattleController::instance;

namespace {

void SetActive(const Ref<GameObject>& o, bool active) {
    if (o)
        o->SetActive(active);
}

void LogPlay(Tovren::GameLoggerLevelPlayState state) {
    Tovren::TovrenSdk::LogPlay(state, {});
}

}  // namespace

// ---------------------------------------------------------------- start-up and frame

void BattleController::Start() {
    if (player)
        AdsPanel = GameObject::FindWithTag("AdsWeapon");
    lvController = FindObjectOfType<LevelController>();
    CheckParameters();
    boss = GameObject::FindWithTag("Boss");
    candestroy = lvController && lvController->canDestroy;
    CameraSetup();
    Sort();
    LogPlay(Tovren::GameLoggerLevelPlayState::PLAY);
}

void BattleController::CheckParameters() {
    Level = GameObject::FindWithTag("LevelPrefab");
    player = FindObjectOfType<Player>();
    if (Level) {
        Transform& root = Level->transform;
        for (int i = 0; i < root.childCount(); ++i) {
            GameObject* child = root.GetChild(i)->gameObject();
            if (!child->GetComponent<Tower>())
                continue;
            tower.emplace_back(child);
            for (int k = 0; k < child->transform.childCount(); ++k) {
                GameObject* c = child->transform.GetChild(k)->gameObject();
                if (c->CompareTag("TowerCam"))
                    tCam.emplace_back(c);
            }
        }
    }
    boss = GameObject::FindWithTag("Boss");
    if (boss)
        if (GameObject* bc = GameObject::FindWithTag("BossCam"))
            bossCam = bc->GetComponent<VirtualCamera>();
    bossPos = GameObject::FindWithTag("BossPos");
}

void BattleController::Sort() {
    if (tower.empty())
        return;
    tower.back()->transform.SetPosition(Vector3(0.0f));
    if (candestroy) {
        for (size_t i = 1; i < tower.size(); ++i) {
            if (!tower[i] || !tower[i - 1])
                continue;
            tower[i]->transform.SetPosition(tower[i - 1]->transform.position() + Vector3(5.5f, 0.0f, 0.0f));
            if (boss)
                boss->transform.SetPosition(tower[i]->transform.position() + Vector3(7.0f, -1.0f, 0.0f));
        }
    } else {
        for (size_t i = 0; i + 1 < tower.size(); ++i) {
            if (!tower[i] || !tower[i + 1])
                continue;
            tower[i + 1]->transform.SetPosition(tower[i]->transform.position() + Vector3(0.0f, 2.2f, 0.0f));
        }
    }
}

void BattleController::Update() {
    if (start && (tower.size() > 2 || boss))
        CameraReviewMap();
    else
        isPlaying = true;

    if (e.empty() && o.empty() && !collected_) {
        collected_ = true;
        for (GameObject* g : GameObject::FindGameObjectsWithTag("Enemy")) e.emplace_back(g);
        for (GameObject* g : GameObject::FindGameObjectsWithTag("Obstacle")) o.emplace_back(g);
        for (auto& g : e) enemy.push_back(g);
        for (auto& g : o) enemy.push_back(g);
    }
    if (!chestsCollected_) {
        chestsCollected_ = true;
        for (Chest* chest : FindObjectsOfType<Chest>()) c.emplace_back(chest);
        for (auto& chest : c) chests.push_back(chest);
    }
    normalLVChestOrPrincess = GameObject::FindWithTag("NormalLV");
    if (normalLVChestOrPrincess)
        princessOrChest = normalLVChestOrPrincess->GetComponent<Princess>();

    CamNoDestroy();
    CheckWin();
    bossFight();
    FitScreenSize();
    muted = PlayerPrefs::GetInt("Vibmuted") == 1;
}

// ---------------------------------------------------------------- judging

void BattleController::Win(float delay) {
    if (player)
        player->canDrag = false;
    isPlaying = false;
    StartCoroutine(Delay(delay, "Win"));
    if (!winLogged_)
        LogPlay(Tovren::GameLoggerLevelPlayState::WIN);
    winLogged_ = true;
}

void BattleController::CheckWin() {
    if (!isPlaying)
        return;

    // Walks on after a removal on purpose: an entry that slid into i is swept next frame.
    for (size_t i = 0; i < enemy.size(); ++i) {
        GameObject* g = enemy[i].get();
        if (!g || !g->activeInHierarchy())
            enemy.erase(enemy.begin() + static_cast<long>(i));
    }

    if (!lost_ && player && playerController) {
        Player& hero = *player;
        PlayerController& pc = *playerController;
        if (princessOrChest) {
            GameObject* goal = princessOrChest->gameObject();
            Transform* goalParent = goal->transform.parent();
            if (goalParent && goalParent == hero.transform().parent() && goalParent->childCount() == 3 &&
                hero.maxHp > 0.0f) {
                Ref<PlayerController> pcRef = &pc;
                Ref<Princess> goalRef = princessOrChest;
                const float gx = goal->transform.position().x;
                if (goal->name == "Princess(Clone)") {
                    Tweens::MoveX(hero.transform(), gx - 1.0f, 1.0f).OnComplete([pcRef, goalRef] {
                        if (pcRef)
                            pcRef->isWinning = true;
                        if (goalRef)
                            goalRef->isWinning = true;
                    });
                } else if (goal->name == "Chest(Clone)") {
                    Tweens::MoveX(hero.transform(), gx - 0.5f, 1.5f).OnComplete([pcRef, goalRef] {
                        if (pcRef)
                            pcRef->isPickup = true;
                        if (goalRef && goalRef->anim)
                            goalRef->anim->SetBool("isOpened", true);
                    });
                }
                Win(2.5f);
            }
        } else if (boss) {
            if (!boss->activeSelf()) {
                pc.isAttacking = false;
                pc.isWinning = true;
                Win(2.0f);
            }
        } else if (!chests.empty()) {
            if (hero.HP)
                hero.HP->gameObject()->SetActive(false);
            size_t opened = 0;
            for (auto& chest : chests) {
                if (!chest || !chest->opened)
                    continue;
                ++opened;
                if (auto* princess = chest->GetComponent<Princess>())
                    princess->isWinning = true;
            }
            if (opened == chests.size()) {
                pc.isWinning = true;
                Win(2.0f);
            }
        } else if (enemy.empty()) {
            pc.isWinning = true;
            Win(2.0f);
        }
    }

    // The loss fires once: firing again on every frame until "Lose" loads logged it twice.
    if (!lost_ && player && (player->maxHp == 0.0f || !player->gameObject()->activeInHierarchy())) {
        lost_ = true;
        if (playerController)
            playerController->isDead = true;
        if (princessOrChest && princessOrChest->lose)
            princessOrChest->isLosing = true;
        player->canDrag = false;
        isPlaying = false;
        StartCoroutine(Delay(3.0f, "Lose"));
        LogPlay(Tovren::GameLoggerLevelPlayState::LOSE);
    }
}

IEnumerator BattleController::Delay(float time, std::string a) {
    co_await WaitForSeconds{time};
    if (a == "Win" && lost_)
        co_return;
    SceneManager::LoadScene(a);
}

// ---------------------------------------------------------------- cameras

void BattleController::CameraSetup() {
    if (candestroy) {
        if (cam)
            cam->gameObject()->SetActive(false);
    } else {
        if (cam)
            cam->gameObject()->SetActive(true);
        transform().SetPosition(Vector3(0.0f));
    }
}

void BattleController::CameraReviewMap() {
    if (MainMenuButtonEffect::Instance)
        MainMenuButtonEffect::Instance->Disable();
    SetActive(canvas, false);
    Ref<BattleController> self = this;
    auto finish = [self](bool releaseHero) {
        if (!self)
            return;
        self->isPlaying = true;
        SetActive(self->canvas, true);
        if (MainMenuButtonEffect::Instance)
            MainMenuButtonEffect::Instance->Enable();
        if (releaseHero && self->player)
            self->player->canDrag = true;
    };
    if (candestroy) {
        if (!tCam.empty() && tCam.front() && tCam.back()) {
            Transform& first = tCam.front()->transform;
            const float ax = first.position().x;
            Ref<Transform> firstRef = &first;
            if (!boss) {
                Tweens::MoveX(first, tCam.back()->transform.position().x, 1.0f)
                    .OnComplete([firstRef, ax, finish] {
                        if (firstRef)
                            Tweens::MoveX(*firstRef, ax, 0.5f).OnComplete([finish] { finish(false); });
                    });
            } else if (bossCam) {
                Tweens::MoveX(first, bossCam->transform().position().x, 1.5f)
                    .OnComplete([firstRef, ax, finish] {
                        if (firstRef)
                            Tweens::MoveX(*firstRef, ax, 1.0f).OnComplete([finish] { finish(true); });
                    });
            }
        }
    } else {
        if (tower.size() < 5) {
            SetActive(canvas, true);
            if (MainMenuButtonEffect::Instance)
                MainMenuButtonEffect::Instance->Enable();
            start = false;
            return;
        }
        if (cam) {
            Transform& t = cam->transform();
            const float ay = t.position().y;
            Ref<Transform> camRef = &t;
            Ref<GameObject> canvasRef = canvas;
            Tweens::MoveY(t, ay + 3.0f, 1.5f).OnComplete([camRef, ay, canvasRef] {
                if (camRef)
                    Tweens::MoveY(*camRef, ay, 1.0f).OnComplete([canvasRef] {
                        SetActive(canvasRef, true);
                        if (MainMenuButtonEffect::Instance)
                            MainMenuButtonEffect::Instance->Enable();
                    });
            });
        }
    }
    start = false;
}

void BattleController::CamNoDestroy() {
    if (candestroy || !isPlaying || start || tower.size() < 4 || !camCanMove || !cam)
        return;
    Tower* fourth = tower[3] ? tower[3]->GetComponent<Tower>() : nullptr;
    if (!fourth || !fourth->enemy.empty())
        return;
    Transform& t = cam->transform();
    Tweens::MoveY(t, t.position().y + 3.0f, 1.5f);
    camCanMove = false;
}

void BattleController::FitScreenSize() {
    const int r = Screen::height() / std::max(1, Screen::width());
    float size = r == 2 ? 12.0f : r == 1 ? 10.0f : 0.0f;
    if (size == 0.0f)
        return;
    for (auto& c : tCam)
        if (c)
            if (auto* v = c->GetComponent<VirtualCamera>())
                v->orthographicSize = size;
}

// ---------------------------------------------------------------- boss

void BattleController::bossFight() {
    if (!boss)
        return;
    if (!enemy.empty()) {
        if (bossCam)
            bossCam->gameObject()->SetActive(false);
    } else if (player) {
        if (bossCam)
            bossCam->gameObject()->SetActive(true);
        if (!tCam.empty())
            SetActive(tCam.back(), false);
        Vector3 target = bossPos ? bossPos->transform.position() : player->transform().position();
        Ref<Player> hero = player;
        Ref<BattleController> self = this;
        Tweens::Move(player->transform(), target, 1.0f).OnStart([hero, self] {
            if (!hero || !hero->transform().parent())
                return;
            Ref<GameObject> floor = hero->transform().parent()->gameObject();
            hero->transform().SetParent(nullptr, true);
            hero->canDrag = false;
            Tweens::Scale(hero->transform(), Vector3(5.0f, 5.0f, 0.0f), 2.0f).OnStart([hero, self, floor] {
                if (SFXController::IsSFXOn() && SFXController::sfxController &&
                    SFXController::sfxController->henshin)
                    SFXController::sfxController->henshin->Play();
                if (!hero || !hero->HP)
                    return;
                Tweens::Scale(hero->HP->transform(), Vector3(0.12f, 0.12f, 0.0f), 2.0f)
                    .OnComplete([self, floor] {
                        if (floor)
                            floor->SetActive(false);
                        if (!self)
                            return;
                        if (self->playerController)
                            self->playerController->isAttacking = true;
                        self->isFighting = true;
                    });
            });
        });
    }
    if (isFighting && boss && boss->activeSelf() && player)
        if (auto* b = boss->GetComponent<Enemy>())
            CompareBattle(player->maxHp, b->MaxHp);
}

void BattleController::CompareBattle(float x, int y) {
    auto* b = boss ? boss->GetComponent<Enemy>() : nullptr;
    if (!b)
        return;
    if (x > static_cast<float>(y)) {
        StartCoroutine(CountTo(x, y));
        b->MaxHp = 0;
    } else {
        b->isAttacking = true;
        if (player)
            player->maxHp = 0.0f;
    }
}

IEnumerator BattleController::CountTo(float x, int y) {
    return Player::CountBy(player, playerController, x, y, countDuration, [flags = playerController] {
        if (flags)
            flags->isAttacking = false;
    });
}
