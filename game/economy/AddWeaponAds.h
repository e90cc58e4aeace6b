#pragma once
// Rewarded weapon offers on the level's weapon-offer panel: for a watched video the hero takes
// the offered weapon's skin and its bonus is added to his number. The offer object's first child
// shows the weapon (its sprite is named after the skin), its second holds the bonus as plain
// decimal text, written there by the level controller.
//
// AddWeaponAds picks its weapon from `img` (never the last sprite) and reads the bonus once it
// has been written; AddWeaponAds2 shows the weapon of its first child and reads the bonus on
// start. A video that did not pay shows `noVideo`, and the offer can be tried again. An earned
// reward closes `panel` (the offers are a choice made once, before play), and a tap while a video
// is on its way does nothing, so one video never pays twice.

#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ui/UI.h"

class PlayerController;

class WeaponOffer {
public:
    Ref<Image> icon;
    Ref<UIText> text;
    int i = 0;
    std::string skinName;
    Ref<GameObject> noVideo;
    Ref<PlayerController> playerController;
    Ref<GameObject> panel;

    // The offer button's click: asks for a rewarded video.
    void ChangeSkin();
    bool waitingForVideo() const { return waiting_; }

protected:
    virtual ~WeaponOffer() = default;
    virtual Component& Self() = 0;
    virtual void OnRewarded() {}
    // Reads the second child's label into `i` and shows "+" and the bonus; false when the text
    // is not a whole number (a scene-data mistake, reported once).
    bool ReadBonus();
    Image* FirstChildImage();

private:
    bool waiting_ = false;
    bool warned_ = false;
};

class AddWeaponAds : public Behaviour<AddWeaponAds>, public WeaponOffer {
public:
    std::vector<std::string> img;

    void Start() override;
    void Update() override;
    const char* TypeName() const override { return "AddWeaponAds"; }

protected:
    Component& Self() override { return *this; }
    void OnRewarded() override;
};

class AddWeaponAds2 : public Behaviour<AddWeaponAds2>, public WeaponOffer {
public:
    void Start() override;
    const char* TypeName() const override { return "AddWeaponAds2"; }

protected:
    Component& Self() override { return *this; }
};
