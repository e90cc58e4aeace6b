#include "game/match/TutorialController.h"

#include <algorithm>
#include <cmath>

#include "game/battlefield/Tower.h"
#include "game/match/BattleController.h"
#include "game/match/PlayerController.h"
#include "platform/Debug.h"
#include "platform/LevelIndex.h"
#include "platform/World.h"

namespace {

float Smooth(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// The drop point of a tower's floor, where the hero stands when he is let go there; none when
// the floor takes no drop now.
std::optional<Vector3> OpenPoint(const GameObject* floor) {
    if (!floor || !floor->activeInHierarchy() || floor->transform.childCount() == 0)
        return std::nullopt;
    const GameObject* point = floor->transform.GetChild(0)->gameObject();
    if (!point->activeSelf())
        return std::nullopt;
    return point->transform.position();
}

}  // namespace

bool TutorialController::HasHand(int32_t level) {
    return level <= kLastTutorialLevel ||
           std::find(std::begin(kSharedFloorLevels), std::end(kSharedFloorLevels), level) !=
               std::end(kSharedFloorLevels);
}

void TutorialController::Awake() {
    lv = LevelIndex::Number(LevelIndex::Stored());
    sameFloorOnly_ = lv > kLastTutorialLevel;
    if (!HasHand(lv))
        gameObject()->SetActive(false);
}

void TutorialController::Start() {
    // The scene normally wires both; a scene that does not still gets a working hand.
    if (!bt)
        bt = FindObjectOfType<BattleController>();
    if (!pc)
        pc = FindObjectOfType<PlayerController>();
    if (bt && !bt->tower.empty() && bt->tower[0])
        a = bt->tower[0]->transform.position();
    if (hand)
        anim = hand->GetComponent<Animator>();
    transform().SetPosition(a);
}

void TutorialController::Update() {
    Parameter(a);
    if (pc && pc->isWinning)
        gameObject()->SetActive(false);
}

void TutorialController::ShowHand(bool shown) {
    if (!shown) {
        stroke_.reset();
        phase_ = 0.0f;
    }
    if (hand && hand->activeSelf() != shown)
        hand->SetActive(shown);
}

TutorialController::Pose TutorialController::PoseAt(float t, Vector3 path) {
    // Press (0.3 s), carry (0.9 s), let go (0.3 s), fade (0.3 s).
    constexpr float kPress = 0.3f, kCarry = 0.9f, kRelease = 0.3f, kPressed = 0.85f;
    t = std::fmod(std::max(0.0f, t), kHintPeriod);
    Pose p;
    const bool inPlace = std::hypot(path.x, path.y) < 0.05f;
    if (t < kPress) {
        p.scale = 1.0f - (1.0f - kPressed) * Smooth(t / kPress);
        return p;
    }
    t -= kPress;
    if (t < kCarry) {
        const float u = t / kCarry;
        p.scale = kPressed;
        p.offset = inPlace ? Vector3(0.0f, kLift * std::sin(3.14159265f * u), 0.0f) : path * Smooth(u);
        return p;
    }
    t -= kCarry;
    p.offset = path;
    if (t < kRelease) {
        p.scale = kPressed + (1.0f - kPressed) * Smooth(t / kRelease);
        return p;
    }
    t -= kRelease;
    p.alpha = 1.0f - Smooth(t / (kHintPeriod - kPress - kCarry - kRelease));
    return p;
}

std::optional<Vector3> TutorialController::Target(Transform* floor, bool moveY) const {
    const Vector3 grip = PlayView::Grip();
    // Beside the floor's next occupant: the hand carries him onto it, since the next drop on
    // this floor (which lands on its drop point) takes it.
    if (floor && floor->childCount() > 2 && OpenPoint(floor->gameObject()))
        for (int i = 1; i < floor->childCount(); ++i) {
            const Transform* other = floor->GetChild(i);
            if (other != &pc->transform() && other->gameObject()->activeSelf())
                return other->position() + grip;
        }
    if (floor && moveY)
        if (Tower* tower = floor->gameObject()->GetComponentInParent<Tower>()) {
            auto& floors = tower->floor;
            auto here = std::find_if(floors.begin(), floors.end(), [&](const Ref<GameObject>& f) {
                return f.get() == floor->gameObject();
            });
            if (here != floors.end() && here + 1 != floors.end())
                if (auto at = OpenPoint(here[1].get()))
                    return *at + grip;
        }
    // Across to the tower the player must go to next: its lowest floor that takes a drop.
    GameObject* level = GameObject::FindWithTag("LevelPrefab");
    const int next = PlayView::NextTower();
    if (!level || next < 0 || next >= level->transform.childCount())
        return std::nullopt;
    Tower* tower = level->transform.GetChild(next)->gameObject()->GetComponent<Tower>();
    if (!tower)
        return std::nullopt;
    for (auto& f : tower->floor)
        if (f && &f->transform != floor)
            if (auto at = OpenPoint(f.get()))
                return *at + grip;
    return std::nullopt;
}

void TutorialController::Parameter(Vector3 /*pos*/) {
    if (!pc) {
        if (!warned_)
            Debug::LogWarning("TutorialController on '" + name() + "' has no hero to point for");
        warned_ = true;
        ShowHand(false);
        return;
    }
    // Held, fighting, counting, cheering or dead: nothing to show until he can be picked up again.
    if (pc->isDrag || !PlayView::HeroFree()) {
        ShowHand(false);
        return;
    }
    // On a floor, or (before the first drop, or sent back there) on the start point.
    Transform* floor = pc->transform().parent();
    count = floor ? floor->childCount() : 0;
    // The second tower's lower floor gets the stroke that points upwards.
    bool moveY = false;
    if (floor && bt && bt->tower.size() > 1 && bt->tower[1]) {
        const Transform& second = bt->tower[1]->transform;
        moveY = second.childCount() >= 3 && second.GetChild(1) == floor;
    }
    const bool beside = floor && floor->childCount() > 2 && OpenPoint(floor->gameObject());
    if (sameFloorOnly_ && !beside) {
        ShowHand(false);
        return;
    }
    const Vector3 from = pc->transform().position() + PlayView::Grip();
    std::optional<Vector3> to = Target(floor, moveY);
    if (!to) {
        ShowHand(false);
        return;
    }
    if (!stroke_)
        phase_ = 0.0f;
    else
        phase_ += Time::deltaTime();
    ShowHand(true);
    stroke_ = Stroke{from, *to};
    transform().SetPosition(from);
    if (anim)
        anim->SetBool("MoveY", moveY);
    if (!hand)
        return;
    const Pose pose = PoseAt(phase_, *to - from);
    hand->transform.localPosition = pose.offset;
    hand->transform.localScale = Vector3(pose.scale, pose.scale, 1.0f);
    if (auto* sprite = hand->GetComponent<SpriteRenderer>())
        sprite->color.a = pose.alpha;
}
