#include "game/match/BattleController.h"

#include <cmath>

#include "TovrenSdk/TovrenSdk.h"
#include "game/battlefield/Chest.h"
#include "game/battlefield/Enemy.h"
#include "game/battlefield/Layout.h"
#include "game/battlefield/LevelController.h"
#include "game/battlefield/NumberText.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Princess.h"
#include "game/battlefield/Tower.h"
#include "game/economy/SFXController.h"
#include "game/match/CameraController.h"
#include "game/match/LevelEndLog.h"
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
    Tovren::TovrenSdk::LogPlay(Tovren::GameLoggerLevelPlayState::PLAY, {});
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
            tower[i]->transform.SetPosition(tower[i - 1]->transform.position() +
                                            Vector3(Layout::kTowerGap, 0.0f, 0.0f));
            if (boss)
                boss->transform.SetPosition(tower[i]->transform.position() +
                                            Vector3(Layout::kBossX, Layout::kBossY, 0.0f));
        }
    } else {
        for (size_t i = 0; i + 1 < tower.size(); ++i) {
            if (!tower[i] || !tower[i + 1])
                continue;
            tower[i + 1]->transform.SetPosition(tower[i]->transform.position() +
                                                Vector3(0.0f, Layout::kFloorHeight, 0.0f));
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
        LevelEndLog::Offer(Tovren::GameLoggerLevelPlayState::WIN);
    winLogged_ = true;
}

// One pass: sweep out the beaten opponents, test the one win rule that fits the level, then the
// loss, whatever the win test found.
void BattleController::CheckWin() {
    if (!isPlaying)
        return;
    SweepOpponents();
    if (!lost_ && player && playerController)
        TestWin();
    TestLoss();
}

void BattleController::SweepOpponents() {
    // Walks on after a removal on purpose: an entry that slid into i is swept next frame.
    for (size_t i = 0; i < enemy.size(); ++i) {
        GameObject* g = enemy[i].get();
        if (!g || !g->activeInHierarchy())
            enemy.erase(enemy.begin() + static_cast<long>(i));
    }
}

// The level's kind picks the rule: a goal, else a boss, else chests, else the last opponent.
void BattleController::TestWin() {
    if (princessOrChest) {
        if (HeroAtGoal())
            WinAtGoal();
    } else if (boss) {
        if (!boss->activeSelf()) {
            playerController->isAttacking = false;
            playerController->isWinning = true;
            Win(2.0f);
        }
    } else if (!chests.empty()) {
        TestChests();
    } else if (enemy.empty()) {
        playerController->isWinning = true;
        Win(2.0f);
    }
}

// Opponents left on other floors do not matter: standing alone with the goal wins.
bool BattleController::HeroAtGoal() const {
    Transform* goalFloor = princessOrChest->transform().parent();
    // Three children: the drop point, the goal and the hero.
    return goalFloor && goalFloor == player->transform().parent() && goalFloor->childCount() == 3 &&
           player->maxHp > 0.0f;
}

// The hero walks up to a princess or a chest and cheers or opens it; any other goal still wins,
// without the walk.
void BattleController::WinAtGoal() {
    GameObject* goal = princessOrChest->gameObject();
    Ref<PlayerController> pcRef = playerController;
    Ref<Princess> goalRef = princessOrChest;
    const float gx = goal->transform.position().x;
    if (goal->name == "Princess(Clone)") {
        Tweens::MoveX(player->transform(), gx - 1.0f, 1.0f).OnComplete([pcRef, goalRef] {
            if (pcRef)
                pcRef->isWinning = true;
            if (goalRef)
                goalRef->isWinning = true;
        });
    } else if (goal->name == "Chest(Clone)") {
        Tweens::MoveX(player->transform(), gx - 0.5f, 1.5f).OnComplete([pcRef, goalRef] {
            if (pcRef)
                pcRef->isPickup = true;
            if (goalRef && goalRef->anim)
                goalRef->anim->SetBool("isOpened", true);
        });
    }
    Win(2.5f);
}

// Every chest seen on the first frame must be open; a chest level shows no hero number.
void BattleController::TestChests() {
    if (player->HP)
        player->HP->gameObject()->SetActive(false);
    size_t opened = 0;
    for (auto& chest : chests) {
        if (!chest || !chest->opened)
            continue;
        ++opened;
        if (auto* princess = chest->GetComponent<Princess>())
            princess->isWinning = true;
    }
    if (opened == chests.size()) {
        playerController->isWinning = true;
        Win(2.0f);
    }
}

// Only a number of exactly 0 loses (a count below 0 rests at 0); the loss fires once: firing
// again on every frame until "Lose" loads logged it twice.
void BattleController::TestLoss() {
    if (lost_ || !player || (player->maxHp != 0.0f && player->gameObject()->activeInHierarchy()))
        return;
    lost_ = true;
    if (playerController)
        playerController->isDead = true;
    if (princessOrChest && princessOrChest->lose)
        princessOrChest->isLosing = true;
    player->canDrag = false;
    isPlaying = false;
    StartCoroutine(Delay(3.0f, "Lose"));
    LevelEndLog::Offer(Tovren::GameLoggerLevelPlayState::LOSE);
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

// The opening look over the level: it does not hold up play, which the next frame raises again.
// The interface stays up meanwhile: hidden, the level title and counters vanished for the
// seconds the look took, at every start of a long level and on the way to a boss.
void BattleController::CameraReviewMap() {
    if (candestroy)
        ReviewSideBySide();
    else if (tower.size() >= 5)  // a short stack is in view already: no review
        ReviewStack();
    start = false;
}

// The first tower camera pans out to the last tower, or to the boss, and back.
void BattleController::ReviewSideBySide() {
    if (tCam.empty() || !tCam.front() || !tCam.back())
        return;
    Transform& first = tCam.front()->transform;
    const float from = first.position().x;
    Ref<BattleController> self = this;
    if (!boss) {
        reviewing_ = true;
        CameraController::PanOutAndBack(first, Tweens::MoveX, from, tCam.back()->transform.position().x, 1.0f,
                                        0.5f, [self] {
                                            if (self)
                                                self->EndReview(false);
                                        });
    } else if (bossCam) {
        reviewing_ = true;
        CameraController::PanOutAndBack(first, Tweens::MoveX, from, bossCam->transform().position().x, 1.5f,
                                        1.0f, [self] {
                                            if (self)
                                                self->EndReview(true);
                                        });
    }
}

// A tall stack: the camera rises to show its top and comes back.
void BattleController::ReviewStack() {
    if (!cam)
        return;
    Transform& t = cam->transform();
    const float from = t.position().y;
    reviewing_ = true;
    Ref<BattleController> self = this;
    CameraController::PanOutAndBack(t, Tweens::MoveY, from, from + 3.0f, 1.5f, 1.0f, [self] {
        if (self)
            self->reviewing_ = false;
    });
}

// On a boss level the hero is released by the review's end too, as well as by his own frame.
void BattleController::EndReview(bool releaseHero) {
    reviewing_ = false;
    isPlaying = true;
    if (releaseHero && player)
        player->canDrag = true;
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
    World* world = World::current();
    const float size = Layout::TowerCamSize(world ? world->screen() : ScreenFit{});
    if (size == Layout::kTowerCamSize)
        return;  // the size they were built with
    for (auto& c : tCam)
        if (c)
            if (auto* v = c->GetComponent<VirtualCamera>())
                v->orthographicSize = size;
}

// ---------------------------------------------------------------- boss

// The boss camera stays off while opponents remain; once none is left the hero walks up to the
// boss, grows, and then fights at every frame until the boss is gone.
void BattleController::bossFight() {
    if (!boss)
        return;
    // While opponents remain he waits out of the play, drawn only as the opening look pans to
    // him: beside a stack of rooms a screen wider than the game's shape showed half of him at its
    // edge, his number cut in two.
    ShowBoss(enemy.empty() || (reviewing_ && candestroy));
    if (!enemy.empty()) {
        if (bossCam)
            bossCam->gameObject()->SetActive(false);
    } else if (player) {
        ApproachBoss();
    }
    if (isFighting && boss && boss->activeSelf() && player)
        if (auto* b = boss->GetComponent<Enemy>())
            CompareBattle(player->maxHp, b->MaxHp);
}

void BattleController::ShowBoss(bool shown) {
    if (auto* body = boss->GetComponent<SpriteRenderer>())
        body->SetEnabled(shown);
    if (auto* b = boss->GetComponent<Enemy>(); b && b->Hp)
        b->Hp->SetEnabled(shown);
}

// Started anew on every frame while no opponent is left: each start walks towards the same spot,
// and only the first, which still finds the hero on his floor, grows him.
void BattleController::ApproachBoss() {
    if (bossCam)
        bossCam->gameObject()->SetActive(true);
    if (!tCam.empty())
        SetActive(tCam.back(), false);
    Vector3 target = bossPos ? bossPos->transform.position() : player->transform().position();
    Ref<Player> hero = player;
    Ref<BattleController> self = this;
    Tweens::Move(player->transform(), target, 1.0f).OnStart([hero, self] { GrowHero(hero, self); });
}

// The hero leaves his floor and grows to five times his size to the transformation sound; when
// his label has shrunk to match, his old floor goes and the fight begins.
void BattleController::GrowHero(Ref<Player> hero, Ref<BattleController> self) {
    if (!hero || !hero->transform().parent())
        return;
    Ref<GameObject> floor = hero->transform().parent()->gameObject();
    hero->transform().SetParent(nullptr, true);
    hero->canDrag = false;
    const float grown = Layout::kBossGrowth;
    Tweens::Scale(hero->transform(), Vector3(grown, grown, 0.0f), 2.0f).OnStart([hero, self, floor] {
        SFXController::Play(&SFXController::henshin);
        // The boss's number gives way to the hero's face as he grows in front of him.
        if (self && self->boss)
            if (auto* b = self->boss->GetComponent<Enemy>(); b && b->Hp)
                Tweens::LocalMoveY(b->Hp->transform(), Layout::kBossNumberLow, 2.0f);
        if (!hero || !hero->HP)
            return;
        // The label shrinks as much as he grows: it keeps the size it was read at (shrunk
        // further, it came out a fifth of its size once the boss camera zoomed out).
        const Vector3 kept = hero->HP->transform().localScale / Layout::kBossGrowth;
        Tweens::Scale(hero->HP->transform(), Vector3(kept.x, kept.y, 0.0f), 2.0f).OnComplete([self, floor] {
            if (floor)
                floor->SetActive(false);
            if (!self)
                return;
            if (self->playerController)
                self->playerController->isAttacking = true;
            self->isFighting = true;
        });
    });
}

void BattleController::CompareBattle(float x, int y) {
    auto* b = boss ? boss->GetComponent<Enemy>() : nullptr;
    if (!b)
        return;
    if (Player::Beats(x, y)) {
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
