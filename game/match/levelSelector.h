#pragma once
// The level list: one button per level template, labelled from 1, each loading its level (a
// place left empty by a rejected level file has none). The
// item template is the first child of the scroll view's content (the scroll view's first child).
// Levels before the stored one are marked passed, the stored one as the current level.

#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ui/UI.h"

class LvManager;

class levelSelector : public Behaviour<levelSelector> {
public:
    struct LevelList {};

    std::vector<LevelList> listItem;
    Ref<LvManager> list;
    Ref<GameObject> itemTemplate;
    Ref<GameObject> g;
    Ref<Button> selectButton;
    Ref<GameObject> itemScrollView;
    // How a tile shows a level already passed and the level play starts at; empty keeps the
    // template's look. A tile's child "Done" shows on passed levels only.
    std::string doneSprite, currentSprite;

    void OnshopClicked(int itemIndex);

    void Start() override;
    const char* TypeName() const override { return "levelSelector"; }
};
