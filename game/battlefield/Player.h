#pragma once
// The hero: his number, its label and the pointer input that drags him. While a presentation
// flag says he is busy (attacking, picking up, winning, dead) he cannot be picked up.

#include <functional>

#include "platform/Coroutine.h"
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
    // Who wins a fight, against any occupant or the boss: only a strictly larger number; a tie
    // goes to the opponent.
    static bool Beats(float hero, int opponent) { return hero > static_cast<float>(opponent); }
    // One frame of a count of his number towards `target`: moves the shown value by at most
    // `step` (towards 0 when the target is not above 0, where his number then stays), shows it
    // truncated, keeps him from being carried, and returns it.
    float CountStep(float shown, float target, float step);
    // The count of his number from `x` to `x + y` that tower combat and the boss fight share: a
    // 1-s pause, then `countDuration` x 0.5 s of counting, after which `done` runs. A dead hero
    // stays at 0: the count stops for good once `pc` says he is dead, so a count still running
    // from an earlier win can never bring him back.
    static IEnumerator CountBy(Ref<Player> hero, Ref<PlayerController> pc, float x, int y, int countDuration,
                               std::function<void()> done);

    const char* TypeName() const override { return "Player"; }

private:
    static Vector3 PointerWorld();
};
