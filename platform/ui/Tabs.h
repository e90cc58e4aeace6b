#pragma once
// A tab control: a row (or column) of tab buttons, one page per tab, one page shown at a time.
// The chosen tab wears the plain colour, the others the theme colour.

#include <vector>

#include "platform/Object.h"
#include "platform/ui/UI.h"

// A layout hint for one element of a row or column.
class LayoutElement : public Behaviour<LayoutElement> {
public:
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
    const char* TypeName() const override { return "LayoutElement"; }
};

class TabsUI : public Behaviour<TabsUI> {
public:
    std::vector<Ref<Button>> tabs;
    std::vector<Ref<GameObject>> pages;
    float tabSpacing = 0.0f;
    Color themeColor{0.6f, 0.6f, 0.7f, 1.0f};
    Color selectedColor{1.0f, 1.0f, 1.0f, 1.0f};
    int current = -1;
    // Called with the chosen tab's index after its page shows.
    UIEvent<int> onSelect;

    // Shows page `index` and hides the others; an index outside the tabs changes nothing.
    void Select(int index);

    void Start() override;
    const char* TypeName() const override { return "TabsUI"; }
};
