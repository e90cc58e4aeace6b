/*
 * Fills a scroll list with level buttons by copying one template item per usable entry of the
 * level list, then removes the template. Each copy with a child tile gets its number, its passed
 * or current look, and a click handler bound to its zero-based index. A click comes back through
 * that handler, which hands the index to the level manager to load.
 */
#include "game/match/levelSelector.h"

#include "game/economy/ButtonExtension.h"
#include "game/match/LvManager.h"
#include "platform/Debug.h"
#include "platform/LevelIndex.h"

void levelSelector::Start() {
    if (!list || !itemScrollView || itemScrollView->transform.childCount() == 0) {
        Debug::LogError("levelSelector on '" + name() + "': no level manager or no list content");
        return;
    }
    Transform& content = *itemScrollView->transform.GetChild(0);
    if (content.childCount() == 0) {
        Debug::LogError("levelSelector on '" + name() + "': the list has no item template");
        return;
    }
    itemTemplate = content.GetChild(0)->gameObject();
    const int current = LevelIndex::Stored();
    for (size_t i = 0; i < list->levelList.size(); ++i) {
        // A rejected level file leaves an empty place: no button, and the others keep their numbers.
        if (!list->levelList[i])
            continue;
        // Numbering follows the place in the list, not the count of buttons: with place 2 empty,
        // the labels run 1, 2, 4.
        const int index = static_cast<int>(i);
        g = Instantiate(itemTemplate.get(), &content);
        Transform* first = g->transform.childCount() > 0 ? g->transform.GetChild(0) : nullptr;
        if (!first)
            continue;
        first->gameObject()->name = "Level" + std::to_string(index + 1);
        if (first->childCount() > 0)
            if (auto* label = first->GetChild(0)->gameObject()->GetComponent<UIText>())
                label->text = std::to_string(index + 1);
        // Both sides are zero-based: with 4 stored, the tiles labelled 1 to 4 are passed and 5 is
        // current.
        const bool done = index < current;
        if (auto* image = first->gameObject()->GetComponent<Image>()) {
            if (done && !doneSprite.empty())
                image->sprite = doneSprite;
            else if (index == current && !currentSprite.empty())
                image->sprite = currentSprite;
        }
        if (Transform* mark = first->Find("Done"))
            mark->gameObject()->SetActive(done);
        levelSelector* self = this;
        Ref<levelSelector> guard(this);
        // The index is bound per button, so each keeps its own; guard is tested before self is
        // used.
        ButtonExtension::AddEventLisntener<int>(first->gameObject()->GetComponent<Button>(), index,
                                                [self, guard](int k) {
                                                    if (guard)
                                                        self->OnshopClicked(k);
                                                });
    }
    // The copies stand after the template until it goes at the end of the frame.
    itemTemplate->SetActive(false);
    Destroy(itemTemplate.get());
}

// itemIndex is the zero-based place bound in Start; only the name lookup adds one.
void levelSelector::OnshopClicked(int itemIndex) {
    Transform* content = itemScrollView && itemScrollView->transform.childCount() > 0
                             ? itemScrollView->transform.GetChild(0)
                             : nullptr;
    Transform* item = content ? content->Find("Level" + std::to_string(itemIndex + 1)) : nullptr;
    selectButton = item ? item->gameObject()->GetComponent<Button>() : nullptr;
    if (list)
        list->LoadIndex(itemIndex);
}
