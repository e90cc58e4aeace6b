#pragma once
// The hero's presentation: turns the gameplay flags raised by other components into one named
// state per frame, plays that state's animation for the weapon family of the current skin,
// applies skins by name and picks the attack and weapon-pickup sounds for them.

#include <set>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Render.h"

class Collider2D;
class GameManager;
class SFXController;

class PlayerController : public Behaviour<PlayerController> {
public:
    static Ref<PlayerController> Instance;

    Ref<SkeletonAnimation> skeletonAnimation;
    AnimationReference drag;
    AnimationReference realese;
    AnimationReference win;
    AnimationReference dead;
    AnimationReference pickUp;
    AnimationReference slap;
    std::vector<AnimationReference> idle;    // by weapon family, 0 to 5
    std::vector<AnimationReference> attack;  // by weapon family, 0 to 5
    std::string currentSkin;
    std::string currentState;
    std::string currentAnimation;
    bool isDrag = false;
    bool isAttacking = false;
    bool isWinning = false;
    bool isDead = false;
    bool isPickup = false;
    bool isSlap = false;
    Ref<Collider2D> collider;
    std::vector<AudioClip> swordAtt;
    std::vector<AudioClip> axeAtt;
    std::vector<AudioClip> baseAtt;
    std::vector<AudioClip> hammerAtt;
    std::vector<AudioClip> knifeAtt;
    std::vector<AudioClip> pistolAtt;
    Ref<GameManager> gameManager;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnMouseDown() override;
    void OnMouseUp() override;

    void ChangeSkin(const std::string& skinName);
    void SetCharacterState(const std::string& state);
    void SetAnimation(const AnimationReference& animation, bool loop, float timeScale);
    void ChangeSFX();

    // The weapon family of a skin name: 0 bare hand, 1 axe, 2 hammer, 3 knife, 4 pistol,
    // 5 sword; -1 for a name of no family.
    static int FamilyOf(const std::string& skinName);

    const char* TypeName() const override { return "PlayerController"; }

private:
    // After everything else in each phase: the level manager's start may put the bare-handed
    // skin on first, and the equipped skin must be the one that stays; each frame the state
    // then also sees the flags the gameplay raised in that same frame.
    int ExecutionOrder() const override { return 50; }

    void ChangeState();

    // The skeleton's skin name, "default" when it wears none.
    std::string SkinInPlace() const;
    bool DragAllowed() const;
    // The entry of `list` for the weapon family of currentSkin; null for a skin of no family or
    // a list too short for it.
    const AnimationReference* FamilyEntry(const std::vector<AnimationReference>& list, const char* listName);
    AudioSource* SourceOf(Ref<AudioSource> SFXController::*source, const char* sourceName);
    static void Play(AudioSource* source);
    // Scene-data mistakes are reported once each, not every frame.
    void WarnOnce(const std::string& message);

    std::string familySkin_;
    int family_ = -1;
    std::set<std::string> warned_;
};
