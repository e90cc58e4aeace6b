// The main camera's brain when the camera it blends to goes off half-way.

#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "tests/common/TestWorld.h"

namespace {

TEST(CameraBrain, ABlendWhoseCameraGoesOffHalfWayStillEndsThereAndComesToRest) {
    TestWorld w;
    Camera* camera = w.AddMainCamera();
    camera->gameObject()->AddComponent<CameraBrain>()->defaultBlend = 0.6f;
    auto make = [](const char* name, float x, int priority, float size) {
        GameObject* o = GameObject::Create(name);
        o->transform.localPosition = {x, 0, 0};
        auto* v = o->AddComponent<VirtualCamera>();
        v->Priority = priority;
        v->orthographicSize = size;
        return v;
    };
    VirtualCamera* first = make("first", 0, 10, 7);
    w->Step();
    ASSERT_FLOAT_EQ(camera->transform().position().x, 0);
    // Priority 20 beats the first camera's 10, so the brain starts a blend from x 0 towards x 10.
    // The two assertions after the ten steps make sure it is still under way when the cameras go
    // off.
    VirtualCamera* next = make("next", 10, 20, 9);
    for (int i = 0; i < 10; ++i) w->Step();  // part of the way
    const float halfWay = camera->transform().position().x;
    ASSERT_GT(halfWay, 0);
    ASSERT_LT(halfWay, 10);
    // No step runs between these two lines, so the brain never finds the first camera as the only
    // candidate and cannot turn the blend back towards x 0.
    next->gameObject()->SetActive(false);
    first->gameObject()->SetActive(false);
    for (int i = 0; i < 60; ++i) w->Step();
    EXPECT_FLOAT_EQ(camera->transform().position().x, 10);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 9);
    EXPECT_FALSE(camera->GetComponent<CameraBrain>()->IsBlending());
}

}  // namespace
