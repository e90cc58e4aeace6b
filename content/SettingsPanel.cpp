#include "content/SettingsPanel.h"

#include <string>

#include "content/Language.h"
#include "content/UiBuilder.h"
#include "game/economy/SoundManager.h"
#include "platform/ui/LocalText.h"

namespace {

const Color kDim{0.05f, 0.04f, 0.12f, 0.78f};

// A settings switch is blue while its caption reads on and grey while it reads off.
class SwitchLook : public Behaviour<SwitchLook> {
public:
    void LateUpdate() override {
        auto* image = GetComponent<Image>();
        Transform* label = transform().Find("Text");
        auto* text = label ? label->gameObject()->GetComponent<LocalText>() : nullptr;
        if (image && text)
            image->sprite = text->key() == "settings.off" ? "button_grey" : "button_blue";
    }
    const char* TypeName() const override { return "SwitchLook"; }
};

}  // namespace

namespace SettingsPanel {

void Build(GameObject* panel, SoundManager* sound, std::function<void()> close) {
    Ui::Decoration(panel, "Dim", {540, 960}, {1080, 1920}, "", kDim);
    Ui::Decoration(panel, "Board", {540, 960}, {900, 1000}, "panel_settings");
    Ui::Ribbon(panel, {540, 1420}, "settings.title");
    Ui::MakeButton(panel, "Close", {930, 1440}, {120, 120}, "", std::move(close), "button_close");
    struct Row {
        const char* name;
        const char* icon;
        const char* label;
        void (SoundManager::*toggle)();
        Ref<UIText> SoundManager::*text;
    };
    const Row rows[] = {
        {"Music", "icon_music", "settings.music", &SoundManager::OnBMGButtonPress, &SoundManager::textMusic},
        {"Sound", "icon_sound", "settings.sound", &SoundManager::OnSFXButtonClick, &SoundManager::textSFX},
        {"Vibration", "icon_vibration", "settings.vibration", &SoundManager::OnVibrationClick,
         &SoundManager::textVib}};
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        const float y = 1190.0f - 200.0f * static_cast<float>(i);
        Ui::Decoration(panel, std::string(r.name) + "Icon", {200, y}, {100, 100}, r.icon);
        // The caption runs from beside its icon to a gap before the switch: the longest one
        // ("Sound effects") must not reach the switch at any screen size.
        UIText* label = Ui::Caption(panel, std::string(r.name) + "Label", {425, y}, r.label, 46);
        label->alignment = TextAlign::Left;
        label->gameObject()->GetComponent<UIRect>()->size = {330, 70};
        Button* toggle = Ui::MakeButton(
            panel, r.name, {790, y}, {200, 110}, "settings.on",
            [s = Ref<SoundManager>(sound), fn = r.toggle] {
                if (s)
                    ((*s).*fn)();
            },
            "button_blue");
        sound->*r.text = toggle->transform().Find("Text")->gameObject()->GetComponent<UIText>();
        toggle->gameObject()->AddComponent<SwitchLook>();
    }
    // The language row: its button names the language shown, in that language, and a tap moves
    // on to the next one at once.
    const float y = 590.0f;
    Ui::Decoration(panel, "LanguageIcon", {200, y}, {100, 100}, "icon_settings");
    UIText* label = Ui::Caption(panel, "LanguageLabel", {425, y}, "settings.language", 46);
    label->alignment = TextAlign::Left;
    label->gameObject()->GetComponent<UIRect>()->size = {330, 70};
    Ui::MakeButton(
        panel, "Language", {790, y}, {200, 110}, "language.name", [] { Language::Choose(Language::Next()); },
        "button_blue");
}

}  // namespace SettingsPanel
