#pragma once
// The hero: his number, its label and the pointer input that drags him. While a presentation
// flag says he is busy (attacking, picking up, winning, dead) he cannot be picked up.

#include <functional>

#include "platform/Object.h"
#include "platform/Render.h"

class Collider2D;
class PlayerController;

class Player : public Behaviour<Player> {
public:
    using DragEndedDelegate = std::function<void(Player*)>;

    static Ref<Player> Instance;

    DragEndedDelegate dragEndedCallback;
    Ref<PlayerController> playerController;
    bool isDragged = false;
    bool canDrag = false;
    bool canPlaySound = true;
    Vector3 mouseDragStartPos{0.0f};
    Vector3 sprite{0.0f};
    Ref<Collider2D> collider;
    Ref<WorldText> HP;
    float maxHp = 0.0f;
    Ref<AudioSource> die;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnMouseDown() override;
    void OnMouseDrag() override;
    void OnMouseUp() override;
    void CheckDead();
    // One frame of a count of his number towards `target`: moves the shown value by at most
    // `step` (towards 0 when the target is not above 0, where his number then stays), shows it
    // truncated, keeps him from being carried, and returns it.
    float CountStep(float shown, float target, float step);

    const char* TypeName() const override { return "Player"; }

private:
    static Vector3 PointerWorld();
};
