#include "content/SettingsPanel.h"

#include <string>

#include "content/UiBuilder.h"
#include "game/economy/SoundManager.h"

namespace {

const Color kDim{0.05f, 0.04f, 0.12f, 0.78f};

// A settings switch is blue while its caption reads "ON" and grey while it reads "OFF".
class SwitchLook : public Behaviour<SwitchLook> {
public:
    void LateUpdate() override {
        auto* image = GetComponent<Image>();
        Transform* label = transform().Find("Text");
        auto* text = label ? label->gameObject()->GetComponent<UIText>() : nullptr;
        if (image && text)
            image->sprite = text->text == "OFF" ? "button_grey" : "button_blue";
    }
    const char* TypeName() const override { return "SwitchLook"; }
};

}  // namespace

namespace SettingsPanel {

void Build(GameObject* panel, SoundManager* sound, std::function<void()> close) {
    Ui::Decoration(panel, "Dim", {540, 960}, {1080, 1920}, "", kDim);
    Ui::Decoration(panel, "Board", {540, 960}, {900, 1000}, "panel_settings");
    Ui::Ribbon(panel, {540, 1420}, "SETTINGS");
    Ui::MakeButton(panel, "Close", {930, 1440}, {120, 120}, "", std::move(close), "button_close");
    struct Row {
        const char* name;
        const char* icon;
        const char* label;
        void (SoundManager::*toggle)();
        Ref<UIText> SoundManager::*text;
    };
    const Row rows[] = {
        {"Music", "icon_music", "Music", &SoundManager::OnBMGButtonPress, &SoundManager::textMusic},
        {"Sound", "icon_sound", "Sound effects", &SoundManager::OnSFXButtonClick, &SoundManager::textSFX},
        {"Vibration", "icon_vibration", "Vibration", &SoundManager::OnVibrationClick,
         &SoundManager::textVib}};
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        const float y = 1170.0f - 230.0f * static_cast<float>(i);
        Ui::Decoration(panel, std::string(r.name) + "Icon", {200, y}, {100, 100}, r.icon);
        // The caption runs from beside its icon to a gap before the switch: the longest one
        // ("Sound effects") must not reach the switch at any screen size.
        UIText* label = Ui::Label(panel, std::string(r.name) + "Label", {425, y}, r.label, 46);
        label->alignment = TextAlign::Left;
        label->gameObject()->GetComponent<UIRect>()->size = {330, 60};
        Button* toggle = Ui::MakeButton(
            panel, r.name, {790, y}, {200, 110}, "ON",
            [s = Ref<SoundManager>(sound), fn = r.toggle] {
                if (s)
                    ((*s).*fn)();
            },
            "button_blue");
        sound->*r.text = toggle->transform().Find("Text")->gameObject()->GetComponent<UIText>();
        toggle->gameObject()->AddComponent<SwitchLook>();
    }
}

}  // namespace SettingsPanel
