#pragma once
// The shop's vertical tab control and the references one tab holds. Neither adds behaviour to
// the tab control of the interface layer.

#include "platform/Object.h"
#include "platform/ui/Tabs.h"
#include "platform/ui/UI.h"

class TabsUIVertical : public Behaviour<TabsUIVertical, TabsUI> {
public:
    TabsUIVertical() {
        tabSpacing = 2.0f;
        themeColor = {0.5f, 0.5f, 0.5f, 1.0f};
    }
    const char* TypeName() const override { return "TabsUIVertical"; }
};

class TabButtonUI : public Behaviour<TabButtonUI> {
public:
    Ref<Button> uiButton;
    Ref<Image> uiImage;
    Ref<LayoutElement> uiLayoutElement;
    const char* TypeName() const override { return "TabButtonUI"; }
};
