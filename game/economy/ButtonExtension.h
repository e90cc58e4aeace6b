#pragma once
// Binds a button's click to a callback with an argument fixed when binding: one handler shared
// by every entry of a list, each entry's button calling it with its own index.

#include <functional>
#include <utility>

#include "platform/ui/UI.h"

struct ButtonExtension {
    // Earlier listeners on the button stay.
    template <class T>
    static void AddEventLisntener(Button* button, T param, std::function<void(T)> Onclick) {
        if (!button || !Onclick)
            return;
        button->onClick.AddListener(
            [param = std::move(param), Onclick = std::move(Onclick)] { Onclick(param); });
    }
};
