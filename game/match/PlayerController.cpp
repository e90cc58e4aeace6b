#include "game/match/PlayerController.h"

#include <array>
#include <string_view>

#include "game/battlefield/CharacterAnimation.h"
#include "game/battlefield/Player.h"
#include "game/economy/GameManager.h"
#include "game/economy/SFXController.h"
#include "platform/Debug.h"
#include "platform/Physics2D.h"
#include "platform/World.h"

Ref<PlayerController> PlayerController::Instance;

namespace {

enum Family { kBareHand = 0, kAxe = 1, kHammer = 2, kKnife = 3, kPistol = 4, kSword = 5 };

struct SkinFamily {
    std::string_view skin;
    int family;
};

// The complete set of skins the hero understands. Variant numbering is the artists' and is
// irregular (only the axe has a "1"), so the names are listed rather than parsed.
constexpr std::array<SkinFamily, 25> kSkins{{
    {"default", kBareHand},    {"Skin_Ax", kAxe},         {"Skin_Ax1", kAxe},
    {"Skin_Ax2", kAxe},        {"Skin_Ax3", kAxe},        {"Skin_Ax4", kAxe},
    {"Skin_Hammer", kHammer},  {"Skin_Hammer2", kHammer}, {"Skin_Hammer3", kHammer},
    {"Skin_Hammer4", kHammer}, {"Skin_Hammer5", kHammer}, {"Skin_Hammer6", kHammer},
    {"Skin_Knife", kKnife},    {"Skin_Knife2", kKnife},   {"Skin_Knife3", kKnife},
    {"Skin_Pistol", kPistol},  {"Skin_Pistol2", kPistol}, {"Skin_Sword", kSword},
    {"Skin_Sword2", kSword},   {"Skin_Sword3", kSword},   {"Skin_Sword4", kSword},
    {"Skin_Sword5", kSword},   {"Skin_Sword6", kSword},   {"Skin_Sword7", kSword},
    {"Skin_Sword8", kSword},
}};

constexpr int kNoEntry = -1;

// Which of a family's clips its blows and its weapon pick-up play, indexed by Family. The bare hand and
// the pistol have no pick-up clip of their own: the pick-up source keeps the one it has.
struct FamilySounds {
    std::vector<AudioClip> PlayerController::*list;
    const char* listName;
    int pickup;  // kNoEntry: the pickup source keeps its clip
    int attack;
};
const std::array<FamilySounds, 6> kFamilySounds{{
    {&PlayerController::baseAtt, "baseAtt", kNoEntry, 0},      // kBareHand
    {&PlayerController::axeAtt, "axeAtt", 0, 3},               // kAxe
    {&PlayerController::hammerAtt, "hammerAtt", 0, 3},         // kHammer
    {&PlayerController::knifeAtt, "knifeAtt", 0, 1},           // kKnife
    {&PlayerController::pistolAtt, "pistolAtt", kNoEntry, 0},  // kPistol
    {&PlayerController::swordAtt, "swordAtt", 0, 4},           // kSword
}};

}  // namespace

int PlayerController::FamilyOf(const std::string& skinName) {
    for (const auto& entry : kSkins)
        if (entry.skin == skinName)
            return entry.family;
    return -1;
}

void PlayerController::Awake() {
    if (!Instance)
        Instance = this;
}

void PlayerController::Start() {
    collider = GetComponent<Collider2D>();
    // The wallet is normally wired in the scene; a hero placed without it still wears what the
    // live wallet says is equipped rather than silently dropping the player's choice.
    GameManager* wallet = gameManager ? gameManager.get() : GameManager::Instance.get();
    if (!wallet)
        WarnOnce("PlayerController: no GameManager, wearing \"default\"");
    std::string equipped = wallet ? wallet->skinEquip : std::string();
    ChangeSkin(equipped.empty() ? "default" : equipped);
    Debug::Log("Hero wears \"" + currentSkin + "\"");
}

void PlayerController::Update() {
    currentSkin = SkinInPlace();
    ChangeState();
    SetCharacterState(currentState);
}

void PlayerController::OnMouseDown() {
    if (SFXController::IsSFXOn())
        Play(SourceOf(&SFXController::dragSFX, "dragSFX"));
    isDrag = true;
}

void PlayerController::OnMouseUp() {
    if (SFXController::IsSFXOn())
        Play(SourceOf(&SFXController::dropSFX, "dropSFX"));
    isDrag = false;
}

void PlayerController::ChangeSkin(const std::string& skinName) {
    if (skeletonAnimation) {
        skeletonAnimation->SetSkin(skinName);
        currentSkin = SkinInPlace();
    } else {
        // Nothing to dress, but the weapon sounds and animation choice still follow the weapon.
        WarnOnce("PlayerController: no skeleton to wear skin \"" + skinName + "\"");
        currentSkin = skinName;
    }
    if (SceneManager::ActiveSceneName() != "Menu")
        ChangeSFX();
    if (SFXController::IsSFXOn())
        Play(SourceOf(&SFXController::getWeaponSFX, "getWeaponSFX"));
}

void PlayerController::ChangeSFX() {
    const int family = FamilyOf(currentSkin);
    if (family < 0)
        return;
    const FamilySounds& sounds = kFamilySounds[static_cast<size_t>(family)];
    const std::vector<AudioClip>& clips = this->*sounds.list;
    auto assign = [&](AudioSource* source, int index) {
        if (index == kNoEntry || !source)
            return;
        if (index >= static_cast<int>(clips.size())) {
            WarnOnce("PlayerController: " + std::string(sounds.listName) + " has no entry " +
                     std::to_string(index) + " for skin \"" + currentSkin + "\"");
            return;
        }
        source->clip = clips[static_cast<size_t>(index)];
    };
    AudioSource* attackSource = SourceOf(&SFXController::att, "att");
    AudioSource* pickupSource = SourceOf(&SFXController::getWeaponSFX, "getWeaponSFX");
    assign(attackSource, sounds.attack);
    assign(pickupSource, sounds.pickup);
}

void PlayerController::ChangeState() {
    if (!isAttacking && !isDrag) {
        currentState = "Idle";
    } else if (!isAttacking && isDrag) {
        if (DragAllowed())
            currentState = "Drag";
    } else if (isAttacking && !isDrag) {
        currentState = "Attack";
    }
    // Held while attacking, or held while the hero may not move: the previous state stands.

    if (isWinning)
        currentState = "Win";
    if (isDead)
        currentState = "Dead";
    if (isPickup)
        currentState = "PickUp";
    if (isSlap)
        currentState = "Slap";
}

void PlayerController::SetCharacterState(const std::string& state) {
    if (state == "Idle") {
        isDrag = false;
        isAttacking = false;
        if (const AnimationReference* a = FamilyEntry(idle, "idle"))
            SetAnimation(*a, true, 1.0f);
    } else if (state == "Drag") {
        SetAnimation(drag, true, 1.0f);
    } else if (state == "Attack") {
        if (const AnimationReference* a = FamilyEntry(attack, "attack"))
            SetAnimation(*a, false, 1.0f);
    } else if (state == "Win") {
        SetAnimation(win, true, 1.0f);
    } else if (state == "Dead") {
        SetAnimation(dead, false, 1.0f);
    } else if (state == "PickUp") {
        SetAnimation(pickUp, false, 1.0f);
    } else if (state == "Slap") {
        SetAnimation(slap, false, 1.0f);
    }
}

void PlayerController::SetAnimation(const AnimationReference& animation, bool loop, float timeScale) {
    if (animation.name == currentAnimation)
        return;
    if (!animation.valid()) {
        WarnOnce("PlayerController: an animation reference is not set (state \"" + currentState + "\")");
        return;
    }
    if (!skeletonAnimation) {
        WarnOnce("PlayerController: no skeleton to play \"" + animation.name + "\"");
        return;
    }
    CharacterAnimation::StartOnce(skeletonAnimation.get(), currentAnimation, animation, loop, timeScale);
}

std::string PlayerController::SkinInPlace() const {
    if (!skeletonAnimation)
        return currentSkin;
    return skeletonAnimation->skin.empty() ? "default" : skeletonAnimation->skin;
}

bool PlayerController::DragAllowed() const {
    // Without a hero to move, nothing may be dragged.
    return Player::Instance && Player::Instance->canDrag;
}

const AnimationReference* PlayerController::FamilyEntry(const std::vector<AnimationReference>& list,
                                                        const char* listName) {
    // The family lookup runs every frame; the skin only changes now and then.
    if (currentSkin != familySkin_) {
        familySkin_ = currentSkin;
        family_ = FamilyOf(currentSkin);
    }
    if (family_ < 0)
        return nullptr;
    if (family_ >= static_cast<int>(list.size())) {
        WarnOnce("PlayerController: " + std::string(listName) + " has no entry " + std::to_string(family_) +
                 " for skin \"" + currentSkin + "\"");
        return nullptr;
    }
    return &list[static_cast<size_t>(family_)];
}

AudioSource* PlayerController::SourceOf(Ref<AudioSource> SFXController::*source, const char* sourceName) {
    SFXController* sounds = SFXController::sfxController.get();
    if (!sounds) {
        WarnOnce("PlayerController: no SFXController");
        return nullptr;
    }
    AudioSource* audio = (sounds->*source).get();
    if (!audio)
        WarnOnce(std::string("PlayerController: SFXController has no ") + sourceName);
    return audio;
}

void PlayerController::Play(AudioSource* source) {
    if (source)
        source->Play();
}

void PlayerController::WarnOnce(const std::string& message) {
    if (warned_.insert(message).second)
        Debug::LogWarning(message);
}
