#include "game/match/ViewKeeper.h"

#include <algorithm>

#include "game/battlefield/Layout.h"
#include "game/battlefield/Player.h"
#include "game/battlefield/Tower.h"
#include "game/match/BattleController.h"
#include "game/match/PlayView.h"
#include "platform/Camera.h"
#include "platform/World.h"

void ViewKeeper::Start() {
    match_ = FindObjectOfType<BattleController>();
    if (keeper)
        keeper->gameObject()->SetActive(false);
}

VirtualCamera* ViewKeeper::LevelCamera() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : FindObjectsOfType<VirtualCamera>()) {
        if (v == keeper.get() || !v->isActiveAndEnabled())
            continue;
        if (!best || v->Priority > best->Priority ||
            (v->Priority == best->Priority && v->activationStamp() > best->activationStamp()))
            best = v;
    }
    return best;
}

void ViewKeeper::FitStack() {
    stackFitted_ = true;
    World* world = World::current();
    GameObject* level = GameObject::FindWithTag("LevelPrefab");
    if (!match_ || !match_->cam || !world || !level)
        return;
    PlayView::Area box{0, 0, -1, -1};
    // The towers are the level root's first children.
    for (size_t i = 0; i < match_->tower.size(); ++i)
        box = box.Union(PlayView::TargetBounds(static_cast<int>(i)));
    box = box.Union(PlayView::HeroBounds());
    if (box.empty())
        return;
    VirtualCamera& cam = *match_->cam;
    PlayView::Framing f = PlayView::Frame(box.Grown(margin), cam.orthographicSize, world->screen());
    Vector3 at = cam.transform().position();
    cam.transform().SetPosition(Vector3(f.centre, at.z));
    cam.orthographicSize = f.size;
    // The whole stack is in view: lifting the camera when the lower rows are cleared would only
    // cut the bottom off.
    match_->camCanMove = false;
}

void ViewKeeper::LateUpdate() {
    World* world = World::current();
    if (!keeper || !world || !match_)
        return;
    // The stack is laid out by its rows in their first frame.
    if (!match_->candestroy && !stackFitted_)
        FitStack();
    Player* hero = Player::Instance.get();
    // Hold still while the hero is carried, and leave the opening review alone.
    if (!hero || hero->isDragged || match_->reviewing())
        return;

    PlayView::Area need = PlayView::HeroBounds().Union(PlayView::TargetBounds(PlayView::NextTower()));
    if (need.empty()) {
        keeper->gameObject()->SetActive(false);
        return;
    }
    need = need.Grown(margin);
    // With every camera of the level switched off the view stays where it was.
    VirtualCamera* level = LevelCamera();
    Camera* main = Camera::main();
    if (!level && !main)
        return;
    const Vector3 levelAt = level ? level->transform().position() : main->transform().position();
    const float levelSize = level ? level->orthographicSize : main->orthographicSize;
    const ScreenFit screen = world->screen();
    // A hair of slack: a view fitted to exactly this box must count as showing it.
    if (PlayView::WorldArea(Vector2(levelAt), levelSize, screen).Grown(Layout::kKeeperSlack).Contains(need)) {
        if (level)
            keeper->gameObject()->SetActive(false);
        return;
    }
    PlayView::Framing f = PlayView::Frame(need, levelSize, screen);
    keeper->transform().SetPosition(Vector3(f.centre, levelAt.z));
    keeper->orthographicSize = f.size;
    keeper->gameObject()->SetActive(true);
}
