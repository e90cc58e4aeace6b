/*
 * Connects tab buttons to pages: a click leads to Select, which recolours the tabs, switches the
 * pages and then tells the listeners. A Select made before Start is kept, since Start falls back
 * to the first tab only while `current` is negative.
 */
#include "platform/ui/Tabs.h"

void TabsUI::Start() {
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]) {
            Ref<TabsUI> self(this);
            int index = static_cast<int>(i);
            // `index` is copied for each tab, and `self` is tested when the click arrives, not
            // when the listener is added.
            tabs[i]->onClick.AddListener([self, index] {
                if (self)
                    self->Select(index);
            });
        }
    Select(current < 0 ? 0 : current);
}

void TabsUI::Select(int index) {
    if (index < 0 || index >= static_cast<int>(tabs.size()))
        return;
    current = index;
    for (size_t i = 0; i < tabs.size(); ++i) {
        const bool chosen = static_cast<int>(i) == index;
        if (tabs[i])
            if (auto* image = tabs[i]->GetComponent<Image>())
                image->color = chosen ? selectedColor : themeColor;
        if (i < pages.size() && pages[i])
            pages[i]->SetActive(chosen);
    }
    // Fires even when `index` was already current, and also for the Select made by Start.
    onSelect.Invoke(index);
}
