#include "game/battlefield/Chest.h"

void Chest::Start() { anim = GetComponent<Animator>(); }
