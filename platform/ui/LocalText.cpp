/*
 * Binds a label to a function that makes its text, and runs it again from LateUpdate once
 * Strings::Revision() has changed.
 */
#include "platform/ui/LocalText.h"

#include "platform/Strings.h"

LocalText& LocalText::On(UIText& label) {
    LocalText* local = label.gameObject()->GetComponent<LocalText>();
    return local ? *local : *label.gameObject()->AddComponent<LocalText>();
}

void LocalText::Show(UIText* label, std::string key, std::vector<std::string> values) {
    if (!label)
        return;
    LocalText& local = On(*label);
    // Copied here because the next line moves `key` into the closure.
    local.key_ = key;
    local.make_ = [key = std::move(key), values = std::move(values)] { return Strings::Get(key, values); };
    local.Write(*label);
}

void LocalText::Show(UIText* label, std::function<std::string()> make) {
    if (!label || !make)
        return;
    LocalText& local = On(*label);
    local.key_.clear();
    local.make_ = std::move(make);
    local.Write(*label);
}

void LocalText::Write(UIText& label) {
    written_ = make_();
    label.text = written_;
    revision_ = Strings::Revision();
}

void LocalText::LateUpdate() {
    if (revision_ == Strings::Revision())
        return;
    auto* label = GetComponent<UIText>();
    if (!label)
        return;
    // The label no longer holds the last text written here, so other code owns it; recording the
    // revision skips it until the next change, when the texts are compared again.
    if (label->text != written_) {
        revision_ = Strings::Revision();
        return;
    }
    Write(*label);
}
