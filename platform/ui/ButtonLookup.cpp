/*
 * Looks up buttons by scanning the scene afresh on each call, so the answer holds only for that
 * moment and the pointers are not owned by the caller.
 */
#include "platform/ui/ButtonLookup.h"

namespace ButtonLookup {

std::string CaptionOf(const Button& button) {
    Transform* t = button.transform().Find("Text");
    auto* text = t ? t->gameObject()->GetComponent<UIText>() : nullptr;
    return text ? text->text : "";
}

std::vector<Button*> ActiveButtons() {
    std::vector<Button*> shown;
    for (Button* b : FindObjectsOfType<Button>())
        if (b->isActiveAndEnabled())
            shown.push_back(b);
    return shown;
}

Button* Find(const std::string& name) {
    // Name and caption are tested together for each button, so an earlier button's caption beats a
    // later button's name.
    for (Button* b : ActiveButtons())
        if (b->gameObject()->name == name || CaptionOf(*b) == name)
            return b;
    return nullptr;
}

}  // namespace ButtonLookup
