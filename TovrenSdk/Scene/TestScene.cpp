/*
 * Gives the test button, if assigned, an empty click listener.
 */
#include "TovrenSdk/Scene/TestScene.h"

namespace Tovren {

void TestScene::Awake() {
    if (btnTest)
        btnTest->onClick.AddListener([] {});
}

}  // namespace Tovren
