#pragma once
// Buttons by what a person calls them: the object's name or the caption it shows. Tools and
// tests press the screens' buttons this way (`towerhero --tap`).

#include <string>
#include <vector>

#include "platform/ui/UI.h"

namespace ButtonLookup {

// The text of the button's own caption (its child "Text"), or empty.
std::string CaptionOf(const Button& button);
// Every button that is active and enabled, in scene order.
std::vector<Button*> ActiveButtons();
// The first active button named `name` or captioned `name`; null when none is.
Button* Find(const std::string& name);

}  // namespace ButtonLookup
