#include "game/match/BattleController.h"

Ref<BattleController> BattleController::instance;
