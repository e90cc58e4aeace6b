#pragma once
// Keeps what the player can act on in view. The level's own cameras (tower cameras by priority,
// the stacked level's camera, the boss camera) frame the play; whenever the camera they make
// live would leave the hero or the tower he must be dropped on next off the free part of the
// screen (below the level title and counters), this component's own camera, above all others,
// frames both instead, zoomed out no more than it must, and hands back as soon as the level's
// camera shows them again. A stacked level's camera is fitted once so the whole stack shows.
// While the hero is carried the view holds still, so the floor under the finger does not move.

#include "game/battlefield/Layout.h"
#include "platform/Object.h"

class BattleController;
class VirtualCamera;

class ViewKeeper : public Behaviour<ViewKeeper> {
public:
    Ref<VirtualCamera> keeper;             // its own camera
    float margin = Layout::kKeeperMargin;  // world units kept free around what must show

    void Start() override;
    void LateUpdate() override;
    // The camera the level's own rules make live: the brain's choice without the keeper.
    VirtualCamera* LevelCamera() const;
    // Fits the stacked level's camera again (one set after the level's first frames).
    void Refit() { stackFitted_ = false; }

    const char* TypeName() const override { return "ViewKeeper"; }

private:
    void FitStack();
    Ref<BattleController> match_;
    bool stackFitted_ = false;
};
