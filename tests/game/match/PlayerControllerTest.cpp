/*
 * Pins down how PlayerController turns the equipped skin and a handful of flags into a look, sound
 * clips, a state and a running animation. MakeHero builds a wired but not yet started hero; a test
 * may still alter its lists, then steps the world and reads the results through HeroKit. Skin
 * changes act on clips and sound at once, while state and animation follow on the next frame,
 * which is why some checks come before a Step and others after it. The "sfxmuted" preference and
 * the static instances of PlayerController and Player are state beyond the kit that the tests set
 * or read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battlefield/Player.h"
#include "game/economy/GameManager.h"
#include "game/economy/SFXController.h"
#include "game/match/PlayerController.h"
#include "platform/Physics2D.h"
#include "platform/PlayerPrefs.h"
#include "platform/Render.h"
#include "tests/common/TestWorld.h"

namespace {

// The number in each name is the entry's index, so an expected "axe3" says directly which entry
// was chosen.
std::vector<AudioClip> Clips(const std::string& prefix, int count) {
    std::vector<AudioClip> out;
    for (int i = 0; i < count; ++i) out.push_back(AudioClip{prefix + std::to_string(i)});
    return out;
}

std::vector<AnimationReference> Animations(const std::string& prefix, int count) {
    std::vector<AnimationReference> out;
    for (int i = 0; i < count; ++i) out.push_back(AnimationReference{prefix + std::to_string(i)});
    return out;
}

// The hero and the sound controller as a scene builder lays them out: the wallet is never
// switched on (only its equipped skin matters here) and the hero is not yet started.
struct HeroKit {
    SFXController* sounds = nullptr;
    AudioSource* dragSFX = nullptr;
    AudioSource* dropSFX = nullptr;
    AudioSource* att = nullptr;
    AudioSource* getWeaponSFX = nullptr;
    GameManager* wallet = nullptr;
    GameObject* hero = nullptr;
    Player* player = nullptr;
    SkeletonAnimation* skeleton = nullptr;
    PlayerController* pc = nullptr;

    std::string State() const { return pc->currentState; }
    // A reference to the live history, which grows as animations start; it is not a snapshot.
    const std::vector<std::string>& Started() const { return skeleton->history; }
    std::string Running() const {
        const TrackEntry* e = skeleton->Current(0);
        return e ? e->animation : "<none>";
    }
};

// The clip set here acts as a marker: finding "att-before" later means the controller left that
// source alone.
AudioSource* MakeSource(GameObject* parent, const std::string& name, const std::string& clip) {
    GameObject* o = GameObject::Create(name);
    o->transform.SetParent(&parent->transform);
    auto* source = o->AddComponent<AudioSource>();
    source->clip = AudioClip{clip};
    return source;
}

// The sound controller is activated with its four sources in place, and the hero last of all. The
// hero's start work waits for the first Step, so a caller can still change lists or flags after
// this returns.
HeroKit MakeHero(const std::string& skinEquip) {
    HeroKit k;
    GameObject* sfx = GameObject::Create("SFX");
    sfx->SetActive(false);
    k.sounds = sfx->AddComponent<SFXController>();
    k.sounds->dragSFX = k.dragSFX = MakeSource(sfx, "dragSFX", "grab");
    k.sounds->dropSFX = k.dropSFX = MakeSource(sfx, "dropSFX", "drop");
    k.sounds->att = k.att = MakeSource(sfx, "att", "att-before");
    k.sounds->getWeaponSFX = k.getWeaponSFX = MakeSource(sfx, "getWeaponSFX", "pickup-before");
    sfx->SetActive(true);

    GameObject* walletObject = GameObject::Create("GameManager");
    walletObject->SetActive(false);
    k.wallet = walletObject->AddComponent<GameManager>();
    k.wallet->skinEquip = skinEquip;

    k.hero = GameObject::Create("Player");
    k.hero->tag = "Player";
    k.hero->SetActive(false);
    k.hero->AddComponent<BoxCollider2D>()->size = Vector2(1.0f, 2.0f);
    k.skeleton = k.hero->AddComponent<SkeletonAnimation>();
    k.player = k.hero->AddComponent<Player>();
    k.pc = k.hero->AddComponent<PlayerController>();
    k.pc->skeletonAnimation = k.skeleton;
    k.pc->drag = {"drag"};
    k.pc->realese = {"release"};
    k.pc->win = {"win"};
    k.pc->dead = {"dead"};
    k.pc->pickUp = {"pickup"};
    k.pc->slap = {"slap"};
    // One idle and one attack entry for each family from 0 to 5, so the index matches what
    // FamilyOf returns.
    k.pc->idle = Animations("idle", 6);
    k.pc->attack = Animations("attack", 6);
    k.pc->baseAtt = Clips("base", 1);
    // The lengths matter: a weapon's first clip is its pickup sound and its last the attack sound,
    // so four axe clips give "axe0" and "axe3". Bare hands and pistols have one clip, used for the
    // attack, and leave the pickup clip as it was.
    k.pc->axeAtt = Clips("axe", 4);
    k.pc->hammerAtt = Clips("hammer", 4);
    k.pc->knifeAtt = Clips("knife", 2);
    k.pc->pistolAtt = Clips("pistol", 1);
    k.pc->swordAtt = Clips("sword", 5);
    k.pc->gameManager = k.wallet;
    k.hero->SetActive(true);
    return k;
}

// Puts the bare-handed skin on at start, as the level manager does on levels without an offer.
class BareHandsOnStart : public Behaviour<BareHandsOnStart> {
public:
    Ref<PlayerController> hero;
    void Start() override { hero->ChangeSkin("default"); }
};

class PlayerControllerTest : public ::testing::Test {
protected:
    TestWorld w;
};

}  // namespace

TEST(PlayerControllerFamily, KnowsExactlyTheTwentyFiveSkins) {
    struct Case {
        const char* skin;
        int family;
    };
    // Names must match exactly, including case and trailing spaces. The numbering is irregular:
    // axes run from the plain name through 1 to 4, while the other weapons go from the plain name
    // straight to 2. That makes 1 + 5 + 6 + 3 + 2 + 8 = 25 known names, and everything else gives
    // -1.
    const Case cases[] = {
        {"default", 0},
        {"Skin_Ax", 1},
        {"Skin_Ax1", 1},
        {"Skin_Ax2", 1},
        {"Skin_Ax3", 1},
        {"Skin_Ax4", 1},
        {"Skin_Hammer", 2},
        {"Skin_Hammer2", 2},
        {"Skin_Hammer3", 2},
        {"Skin_Hammer4", 2},
        {"Skin_Hammer5", 2},
        {"Skin_Hammer6", 2},
        {"Skin_Knife", 3},
        {"Skin_Knife2", 3},
        {"Skin_Knife3", 3},
        {"Skin_Pistol", 4},
        {"Skin_Pistol2", 4},
        {"Skin_Sword", 5},
        {"Skin_Sword2", 5},
        {"Skin_Sword3", 5},
        {"Skin_Sword4", 5},
        {"Skin_Sword5", 5},
        {"Skin_Sword6", 5},
        {"Skin_Sword7", 5},
        {"Skin_Sword8", 5},
        // Near misses: variants that do not exist, other spellings, nothing at all.
        {"Skin_Hammer1", -1},
        {"Skin_Knife1", -1},
        {"Skin_Knife4", -1},
        {"Skin_Pistol1", -1},
        {"Skin_Pistol3", -1},
        {"Skin_Sword1", -1},
        {"Skin_Sword9", -1},
        {"Skin_Ax5", -1},
        {"skin_sword2", -1},
        {"Default", -1},
        {"Skin_Axe", -1},
        {"", -1},
        {"Skin_Sword2 ", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerController::FamilyOf(c.skin), c.family) << '"' << c.skin << '"';
}

TEST_F(PlayerControllerTest, StartWearsTheEquippedSkinWithItsSoundsAndAnimations) {
    struct Case {
        const char* equipped;
        const char* skin;
        const char* pickupClip;
        const char* attackClip;
        const char* idleAnimation;    // empty: no animation starts
        const char* attackAnimation;  // empty: no animation change
    };
    // An empty equipped name counts as "default". For "Skin_Sword3" the family is 5, which leads
    // to "sword0" for the pickup, "sword4" for the attack, "idle5" and "attack5".
    const Case cases[] = {
        {"", "default", "pickup-before", "base0", "idle0", "attack0"},
        {"default", "default", "pickup-before", "base0", "idle0", "attack0"},
        {"Skin_Ax1", "Skin_Ax1", "axe0", "axe3", "idle1", "attack1"},
        {"Skin_Hammer6", "Skin_Hammer6", "hammer0", "hammer3", "idle2", "attack2"},
        {"Skin_Knife3", "Skin_Knife3", "knife0", "knife1", "idle3", "attack3"},
        {"Skin_Pistol2", "Skin_Pistol2", "pickup-before", "pistol0", "idle4", "attack4"},
        {"Skin_Sword3", "Skin_Sword3", "sword0", "sword4", "idle5", "attack5"},
        // A name of no family is still worn; sounds and animations stay as they were.
        {"Skin_Bow", "Skin_Bow", "pickup-before", "att-before", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("equipped \"") + c.equipped + "\"");
        // Each case has a world of its own inside the lifetime of the fixture's w, so it is this
        // one that has to be stepped.
        TestWorld world;
        HeroKit k = MakeHero(c.equipped);
        world->Step();
        EXPECT_EQ(k.skeleton->skin, c.skin);
        EXPECT_EQ(k.pc->currentSkin, c.skin);
        EXPECT_EQ(k.getWeaponSFX->clip.name, c.pickupClip);
        EXPECT_EQ(k.att->clip.name, c.attackClip);
        // The pickup sound marks the first skin too, with the clip just chosen.
        ASSERT_EQ(k.getWeaponSFX->playCount(), 1);
        EXPECT_EQ(AudioSource::Log().back().clip, c.pickupClip);
        EXPECT_EQ(k.State(), "Idle");
        EXPECT_EQ(k.pc->currentAnimation, c.idleAnimation);

        k.pc->isAttacking = true;
        world->Step();
        EXPECT_EQ(k.State(), "Attack");
        // Tests for a non-empty string. For the skin without a family the state still moves to
        // Attack, but no animation has ever started.
        if (*c.attackAnimation) {
            EXPECT_EQ(k.Running(), c.attackAnimation);
            EXPECT_FALSE(k.skeleton->Current(0)->loop);
        } else {
            EXPECT_TRUE(k.Started().empty());
        }
    }
}

TEST_F(PlayerControllerTest, EverySkinChangePlaysThePickupSoundUnlessEffectsAreOff) {
    HeroKit k = MakeHero("Skin_Sword2");
    w->Step();
    ASSERT_EQ(k.getWeaponSFX->playCount(), 1);

    // No Step between the call and the checks: ChangeSkin swaps the clips and plays the sound
    // before it returns.
    k.pc->ChangeSkin("Skin_Ax");
    EXPECT_EQ(k.getWeaponSFX->playCount(), 2);
    EXPECT_EQ(k.getWeaponSFX->clip.name, "axe0");
    EXPECT_EQ(k.att->clip.name, "axe3");
    k.pc->ChangeSkin("Skin_Ax");  // the same skin again still sounds
    EXPECT_EQ(k.getWeaponSFX->playCount(), 3);

    // Any value but 0 silences effects; clips still follow the weapon.
    PlayerPrefs::SetInt("sfxmuted", 1);
    k.pc->ChangeSkin("Skin_Knife");
    EXPECT_EQ(k.getWeaponSFX->playCount(), 3);
    EXPECT_EQ(k.att->clip.name, "knife1");

    // Bare hands keep the pickup clip of the last weapon.
    PlayerPrefs::SetInt("sfxmuted", 0);
    k.pc->ChangeSkin("default");
    EXPECT_EQ(k.getWeaponSFX->playCount(), 4);
    // "knife0" was put in place by the muted change before, although it was not heard then; this
    // is the first time it sounds.
    EXPECT_EQ(AudioSource::Log().back().clip, "knife0");
    EXPECT_EQ(k.att->clip.name, "base0");

    // The look and the animation follow on the next frame.
    w->Step();
    EXPECT_EQ(k.Running(), "idle0");
}

TEST_F(PlayerControllerTest, MutedAtStartTheFirstSkinIsSilent) {
    PlayerPrefs::SetInt("sfxmuted", 1);
    HeroKit k = MakeHero("Skin_Hammer");
    w->Step();
    EXPECT_EQ(k.getWeaponSFX->playCount(), 0);
    // The attack clip shows that muting suppresses the playback and not the choice of clips.
    EXPECT_EQ(k.att->clip.name, "hammer3");
}

TEST_F(PlayerControllerTest, InTheMenuASkinChangesTheLookAndSoundsButNoClips) {
    HeroKit k;
    // The lambda fills k while the scene is being loaded, so k holds null pointers until
    // LoadSceneNow has run.
    w->AddScene("Menu", [&k] { k = MakeHero("Skin_Sword3"); });
    w->LoadSceneNow("Menu");
    w->Step();
    EXPECT_EQ(k.skeleton->skin, "Skin_Sword3");
    EXPECT_EQ(k.getWeaponSFX->playCount(), 1);

    k.pc->ChangeSkin("Skin_Knife2");
    EXPECT_EQ(k.skeleton->skin, "Skin_Knife2");
    EXPECT_EQ(k.getWeaponSFX->playCount(), 2);
    // In the scene named "Menu" the pickup sound still plays, but with the clip it had from the
    // beginning, since weapon clips are not assigned there.
    EXPECT_EQ(k.getWeaponSFX->clip.name, "pickup-before");
    EXPECT_EQ(k.att->clip.name, "att-before");
    w->Step();
    EXPECT_EQ(k.Running(), "idle3");
}

TEST_F(PlayerControllerTest, LaterFlagsWinOverEarlierOnes) {
    struct Case {
        bool attacking, winning, dead, pickup, slap;
        const char* state;
        const char* animation;
        bool loop;
    };
    // Rising order is Attack, Win, Dead, PickUp, Slap: with all five flags set, Slap wins. Of
    // these states Win alone loops its animation.
    const Case cases[] = {
        {true, false, false, false, false, "Attack", "attack5", false},
        {true, true, false, false, false, "Win", "win", true},
        {false, true, true, false, false, "Dead", "dead", false},
        {false, true, true, true, false, "PickUp", "pickup", false},
        {false, true, true, false, true, "Slap", "slap", false},
        {true, true, true, true, true, "Slap", "slap", false},
        {false, false, true, true, false, "PickUp", "pickup", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TestWorld world;
        HeroKit k = MakeHero("Skin_Sword");
        world->Step();
        k.pc->isAttacking = c.attacking;
        k.pc->isWinning = c.winning;
        k.pc->isDead = c.dead;
        k.pc->isPickup = c.pickup;
        k.pc->isSlap = c.slap;
        world->Step();
        EXPECT_EQ(k.State(), c.state);
        // Stops the case here if nothing is running, because the lines below dereference the
        // entry.
        ASSERT_NE(k.skeleton->Current(0), nullptr);
        EXPECT_EQ(k.Running(), c.animation);
        EXPECT_EQ(k.skeleton->Current(0)->loop, c.loop);
        EXPECT_EQ(k.skeleton->Current(0)->timeScale, 1.0f);
        // Winning and dying are never undone here.
        EXPECT_EQ(k.pc->isWinning, c.winning);
        EXPECT_EQ(k.pc->isDead, c.dead);
    }
}

TEST_F(PlayerControllerTest, AnAnimationStartsOncePerChangeOfName) {
    HeroKit k = MakeHero("Skin_Knife3");
    w->Step(10);
    EXPECT_EQ(k.Started(), (std::vector<std::string>{"idle3"}));

    // A finished one-shot is not replayed while its state lasts.
    k.pc->isAttacking = true;
    // Long enough to show that a lasting attack adds just one entry to the history.
    w->RunFor(3.0);
    k.pc->isAttacking = false;
    w->Step(5);
    k.pc->isWinning = true;
    w->RunFor(1.0);
    // "idle3" appears twice because "attack3" ran in between; the name is compared with the last
    // one started, not with everything played so far.
    EXPECT_EQ(k.Started(), (std::vector<std::string>{"idle3", "attack3", "idle3", "win"}));

    // The running entry was not restarted: its clock kept going.
    EXPECT_GT(k.skeleton->Current(0)->time, 0.9f);

    // A direct call takes effect at once, with no frame in between, and hands the given speed to
    // the entry.
    k.pc->SetAnimation({"custom"}, true, 0.5f);
    EXPECT_EQ(k.Running(), "custom");
    EXPECT_EQ(k.skeleton->Current(0)->timeScale, 0.5f);
}

TEST_F(PlayerControllerTest, TheFirstHeroIsTheInstanceAndASkinlessSkeletonIsBareHanded) {
    HeroKit first = MakeHero("Skin_Sword");
    HeroKit second = MakeHero("Skin_Ax");
    // Both heroes are active by now, and the second has not displaced the first.
    EXPECT_EQ(PlayerController::Instance.get(), first.pc);
    w->Step();
    // A hero that is not the instance still dresses and animates itself.
    ASSERT_EQ(second.Running(), "idle1");

    // The controller reads the skin back from the skeleton each frame, so clearing it there is
    // enough to bring "default" and family 0 on the next Step.
    second.skeleton->skin.clear();
    w->Step();
    EXPECT_EQ(second.pc->currentSkin, "default");
    EXPECT_EQ(second.Running(), "idle0");

    Destroy(first.hero);
    // The destroyed hero has to be gone before the next one is built. The third then becomes the
    // instance during MakeHero, without a further frame.
    w->Step();
    HeroKit third = MakeHero("default");
    EXPECT_EQ(PlayerController::Instance.get(), third.pc);
}

TEST_F(PlayerControllerTest, HeldWhileAttackingOrWhileDragIsRefusedKeepsThePreviousState) {
    HeroKit k = MakeHero("Skin_Hammer2");
    k.player->SetEnabled(false);  // the gameplay's say on dragging is scripted below
    // The controller asks this instance whether dragging is allowed, not the Player beside it:
    // once it is reset further down, a hold is refused although k.player->canDrag is still true.
    Player::Instance = k.player;
    w->Step();
    ASSERT_EQ(k.State(), "Idle");

    // Pressed while the hero may not be picked up: still idle, and the hold is dropped.
    k.player->canDrag = false;
    // The press sets isDrag without asking; it is the next frame that checks permission and clears
    // the flag again.
    k.pc->OnMouseDown();
    EXPECT_TRUE(k.pc->isDrag);
    w->Step();
    EXPECT_EQ(k.State(), "Idle");
    EXPECT_FALSE(k.pc->isDrag);
    EXPECT_EQ(k.Started(), (std::vector<std::string>{"idle2"}));

    // Attacking, then also held: the attack stands and neither flag is touched.
    k.pc->isAttacking = true;
    w->Step();
    k.pc->isDrag = true;
    k.player->canDrag = true;
    // Several frames, to show that the conflict between holding and attacking is left standing and
    // not resolved after a while.
    w->Step(3);
    EXPECT_EQ(k.State(), "Attack");
    EXPECT_TRUE(k.pc->isDrag && k.pc->isAttacking);

    // Held and allowed, no longer attacking: dragging.
    k.pc->isAttacking = false;
    w->Step();
    EXPECT_EQ(k.State(), "Drag");
    EXPECT_EQ(k.Started(), (std::vector<std::string>{"idle2", "attack2", "drag"}));

    // Without any hero to move, a hold is never a drag.
    k.pc->OnMouseUp();
    w->Step();
    ASSERT_EQ(k.State(), "Idle");
    Player::Instance.reset();
    k.pc->OnMouseDown();
    w->Step();
    EXPECT_EQ(k.State(), "Idle");
    EXPECT_FALSE(k.pc->isDrag);
}

TEST_F(PlayerControllerTest, PressAndReleaseSoundAndDrag) {
    // The pointer works in screen coordinates, so a camera is needed to convert the world points
    // used below.
    w.AddMainCamera();
    HeroKit k = MakeHero("default");
    w->Step();
    // Unlike in the test before, Player stays enabled here and grants the drag itself.
    ASSERT_TRUE(k.player->canDrag);

    // The hero stands at the origin with a collider 1 wide and 2 high, so this point lies on him.
    w->PointerDown(w.ToScreen(Vector2(0.0f, 0.0f)));
    w->Step();
    EXPECT_EQ(k.dragSFX->playCount(), 1);
    EXPECT_TRUE(k.pc->isDrag);
    EXPECT_EQ(k.State(), "Drag");
    EXPECT_EQ(k.Running(), "drag");
    EXPECT_TRUE(k.skeleton->Current(0)->loop);

    w->PointerUp(w.ToScreen(Vector2(0.0f, 0.0f)));
    w->Step();
    EXPECT_EQ(k.dropSFX->playCount(), 1);
    EXPECT_FALSE(k.pc->isDrag);
    EXPECT_EQ(k.State(), "Idle");
    EXPECT_EQ(k.Started(), (std::vector<std::string>{"idle0", "drag", "idle0"}));

    // With effects off the hold still works, silently.
    PlayerPrefs::SetInt("sfxmuted", 1);
    w.Drag(Vector2(0.0f, 0.0f), Vector2(0.5f, 0.0f), 0.1);
    EXPECT_EQ(k.dragSFX->playCount(), 1);
    EXPECT_EQ(k.dropSFX->playCount(), 1);
    // The three entries from before plus another "drag" and "idle0"; the sound counts above stay
    // at 1.
    EXPECT_EQ(k.Started().size(), 5u);
}

TEST_F(PlayerControllerTest, ShortListsLeaveClipsAndAnimationsAloneAndWarnOnce) {
    HeroKit k = MakeHero("Skin_Sword4");
    // The lists are cut after MakeHero but before the first Step, so the hero starts with them
    // already short. A sword needs entry 0 for the pickup and entry 4 for the attack, and only the
    // second is missing.
    k.pc->swordAtt = Clips("sword", 4);  // entry 4 missing
    k.pc->idle = Animations("idle", 5);  // no sword idle
    k.pc->attack.clear();
    // An empty reference, as opposed to a list that is too short; it has a warning of its own.
    k.pc->win = {};
    w->Step(3);
    EXPECT_EQ(k.att->clip.name, "att-before");
    EXPECT_EQ(k.getWeaponSFX->clip.name, "sword0");  // the entry that exists is still used
    EXPECT_TRUE(k.Started().empty());
    k.pc->isAttacking = true;
    w->Step(3);
    // Still family 5, so the same clip is missing again and is reported a second time because the
    // skin is a different one.
    k.pc->ChangeSkin("Skin_Sword5");
    k.pc->isAttacking = false;
    // The axe is on before the next frame runs, so the missing sword idle is not asked for again
    // and family 1 finds its "idle1".
    k.pc->ChangeSkin("Skin_Ax");
    w->Step();
    EXPECT_EQ(k.Running(), "idle1");
    k.pc->isWinning = true;
    w->Step(3);
    // A state whose animation is unset leaves the previous one running.
    EXPECT_EQ(k.Running(), "idle1");

    EXPECT_EQ(w.log().Count("swordAtt has no entry 4"), 2);  // once for each skin
    // Several frames asked for the missing entries, yet each problem is logged once and not once
    // per frame.
    EXPECT_EQ(w.log().Count("idle has no entry 5"), 1);
    EXPECT_EQ(w.log().Count("attack has no entry 5"), 1);
    EXPECT_EQ(w.log().Count("animation reference is not set"), 1);
}

TEST_F(PlayerControllerTest, WithoutSoundControllerOrWalletTheHeroStillDresses) {
    HeroKit k = MakeHero("Skin_Knife");
    Destroy(k.sounds->gameObject());
    Destroy(k.wallet->gameObject());
    w->Step();  // gone at the end of this frame, before the hero starts
    // This hero is built by hand because MakeHero would bring a new sound controller and wallet
    // with it. With no wallet to name an equipped skin, he falls back to "default".
    GameObject* other = GameObject::Create("Hero2");
    other->SetActive(false);
    auto* skeleton = other->AddComponent<SkeletonAnimation>();
    auto* pc = other->AddComponent<PlayerController>();
    pc->skeletonAnimation = skeleton;
    pc->idle = Animations("idle", 6);
    other->SetActive(true);
    // Three frames, so that a warning repeated on every frame would push the counts past 1.
    w->Step(3);
    EXPECT_EQ(skeleton->skin, "default");
    EXPECT_EQ(pc->currentAnimation, "idle0");
    EXPECT_EQ(w.log().Count("no SFXController"), 1);
    EXPECT_EQ(w.log().Count("no GameManager"), 1);
}

TEST_F(PlayerControllerTest, TheEquippedSkinOutlastsOtherStartSteps) {
    HeroKit k = MakeHero("Skin_Hammer4");
    GameObject* manager = GameObject::Create("LvManager");  // later in scene order than the hero
    manager->AddComponent<BareHandsOnStart>()->hero = k.pc;
    // A single frame must be enough: the other object asks for "default" in its Start, yet the
    // frame ends with the hammer's look, attack clip and idle.
    w->Step();
    EXPECT_EQ(k.skeleton->skin, "Skin_Hammer4");
    EXPECT_EQ(k.att->clip.name, "hammer3");
    EXPECT_EQ(k.Running(), "idle2");
}
