/*
 * Runs the rewarded-video offers: the base class reads the label, requests the video and pays out,
 * while the two components differ in how they choose the skin and when they read the bonus. Start
 * fills playerController and skinName, which the reward callback uses later. The bonus raises the
 * hero's maxHp.
 */
#include "game/economy/AddWeaponAds.h"

#include <charconv>

#include "TovrenSdk/ads/TovrenAdsSdk.h"
#include "game/battlefield/Player.h"
#include "game/match/PlayerController.h"
#include "platform/Debug.h"
#include "platform/World.h"

Image* WeaponOffer::FirstChildImage() {
    Transform& t = Self().transform();
    return t.childCount() > 0 ? t.GetChild(0)->gameObject()->GetComponent<Image>() : nullptr;
}

bool WeaponOffer::ReadBonus() {
    Transform& t = Self().transform();
    UIText* label = t.childCount() > 1 ? t.GetChild(1)->gameObject()->GetComponent<UIText>() : nullptr;
    if (!label)
        return false;
    const std::string& s = label->text;
    int value = 0;
    // from_chars takes no leading space or plus sign, and the end check rejects trailing text:
    // "12" passes, "+12" and "12a" do not. On failure `i` keeps its value.
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) {
        if (!warned_)
            Debug::LogError("Offer '" + Self().name() + "': the bonus \"" + s.substr(0, 20) +
                            "\" is not a whole number");
        warned_ = true;
        return false;
    }
    i = value;
    if (text)
        text->text = "+" + std::to_string(i);
    return true;
}

void WeaponOffer::ChangeSkin() {
    if (waiting_)
        return;
    // Set before the request, so that a callback run at once can still clear it.
    waiting_ = true;
    // The callback may outlive the offer. The raw `offer` pointer is valid only while this handle
    // still reads as alive, hence the check before any use.
    Ref<Component> self(&Self());
    WeaponOffer* offer = this;
    Tovren::TovrenAdsSdk::ShowRewarded(
        [self, offer](bool res) {
            if (!self)
                return;
            offer->waiting_ = false;
            if (!res) {
                if (offer->noVideo)
                    offer->noVideo->SetActive(true);
                return;
            }
            if (offer->playerController)
                offer->playerController->ChangeSkin(offer->skinName);
            if (Player::Instance)
                Player::Instance->maxHp += static_cast<float>(offer->i);
            offer->OnRewarded();
            if (offer->panel)
                offer->panel->SetActive(false);
        },
        "mainscene", {"log", 1});
}

void AddWeaponAds::Start() {
    playerController = FindObjectOfType<PlayerController>();
    if (!img.empty()) {
        // The last sprite of the list is never offered.
        const int k = Random::Range(0, static_cast<int>(img.size()) - 1);
        if (icon)
            icon->sprite = img[static_cast<size_t>(k)];
    }
    // Read after the icon is set: if the icon is the first child's own image, skinName follows the
    // picked sprite.
    if (Image* shown = FirstChildImage())
        skinName = shown->sprite;
}

void AddWeaponAds::Update() {
    // Zero stands for "not read yet", so the label is tried again each frame until it gives a
    // nonzero bonus.
    if (i == 0)
        ReadBonus();
}

void AddWeaponAds::OnRewarded() {
    Debug::Log("Watching ADS");
}

void AddWeaponAds2::Start() {
    Debug::Log(name());
    playerController = FindObjectOfType<PlayerController>();
    if (Image* shown = FirstChildImage()) {
        if (icon)
            icon->sprite = shown->sprite;
        skinName = shown->sprite;
        Debug::Log(skinName);
    }
    ReadBonus();
}
