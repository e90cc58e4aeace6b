/*
 * Schedules the object's destruction once, at start, instead of counting down each frame.
 */
#include "game/battlefield/SelfDestruct.h"

void SelfDestruct::Start() {
    if (selfdestruct_in != 0.0f)
        Destroy(gameObject(), selfdestruct_in);
}
