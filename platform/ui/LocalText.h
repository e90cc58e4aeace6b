#pragma once
// Keeps a label in the player's language: it shows the text of a key (with its values) and is
// written again when the language changes, so a switch in Settings shows at once on every
// screen that is up, a level's included. A label some code has since written something else
// into (a countdown over a caption) is left to that code.

#include <functional>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ui/UI.h"

class LocalText : public Behaviour<LocalText> {
public:
    // Shows `key` on `label` now and from now on; adds the component when the label has none.
    static void Show(UIText* label, std::string key, std::vector<std::string> values = {});
    // The same for a text made of several (a weapon's name and number): `make` is called again
    // when the language changes.
    static void Show(UIText* label, std::function<std::string()> make);
    const std::string& key() const { return key_; }
    void LateUpdate() override;
    const char* TypeName() const override { return "LocalText"; }

private:
    static LocalText& On(UIText& label);
    void Write(UIText& label);
    std::string key_;
    std::function<std::string()> make_;
    std::string written_;
    int revision_ = -1;
};
