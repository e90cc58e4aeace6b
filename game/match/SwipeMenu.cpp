#include "game/match/SwipeMenu.h"

#include "platform/World.h"
#include "platform/ui/UI.h"

void SwipeMenu::Update() {
    Transform& t = transform();
    const int n = t.childCount();
    Scrollbar* bar = scrollBar ? scrollBar->GetComponent<Scrollbar>() : nullptr;
    if (n < 2 || !bar)
        return;
    pos.assign(static_cast<size_t>(n), 0.0f);
    const float distance = 1.0f / static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) pos[static_cast<size_t>(i)] = static_cast<float>(i) * distance;
    const float h = distance / 2.0f;

    // While the finger is down the bar follows it; once it is up the bar eases to the page it
    // stopped nearest, and that page grows to full size while the others shrink.
    if (Input::GetMouseButton(0)) {
        scrollPos = bar->value();
    } else {
        for (float p : pos)
            if (scrollPos <= p + h && scrollPos >= p - h)
                bar->SetValue(bar->value() + (p - bar->value()) * 0.1f);
    }
    for (int i = 0; i < n; ++i) {
        const float p = pos[static_cast<size_t>(i)];
        const bool current = scrollPos < p + h && scrollPos > p - h;
        Vector3& s = t.GetChild(i)->localScale;
        const float to = current ? 1.0f : 0.8f;
        s.x += (to - s.x) * 0.1f;
        s.y += (to - s.y) * 0.1f;
        s.z = 0.0f;
    }
}
