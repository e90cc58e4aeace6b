#include "game/battlefield/Princess.h"

void Princess::Start() {
    if (gameObject()->name == "Chest(Clone)") anim = GetComponent<Animator>();
}
