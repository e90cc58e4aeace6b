/*
 * Checks tweens by running a world for a known time and comparing the property with the value the
 * ease gives at that moment. A tween is made by a Tweens call, adjusted through chained setters
 * and then advanced by the world's frames, so nothing moves until Step or RunFor is called. The
 * returned Tween can kill it or tell whether it is still active.
 */
#include "platform/Tween.h"

#include <gtest/gtest.h>

#include "platform/World.h"
#include "tests/common/TestWorld.h"

TEST(Tweens, MoveReachesItsTargetOverItsDurationWithTheDefaultEase) {
    TestWorld w;
    GameObject* o = GameObject::Create("o");
    o->transform.localPosition = {0, 5, 0};
    bool started = false, completed = false;
    Tweens::MoveX(o->transform, 10.0f, 1.0f).OnStart([&] { started = true; }).OnComplete([&] {
        completed = true;
    });
    EXPECT_FALSE(started) << "starts on its first update";
    w->RunFor(0.5);
    EXPECT_TRUE(started);
    // OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, so x is 7.5 on its way from 0 to 10.
    EXPECT_NEAR(o->transform.position().x, 10.0f * Evaluate(Ease::OutQuad, 0.5f), 1e-3);
    EXPECT_NEAR(o->transform.position().x, 7.5f, 1e-3);
    EXPECT_FLOAT_EQ(o->transform.position().y, 5.0f) << "only x moves";
    EXPECT_FALSE(completed);
    w->RunFor(0.5);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(o->transform.position().x, 10.0f);
}

TEST(Tweens, EasesHaveTheirShapes) {
    struct Case {
        Ease ease;
        float at, expected;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.25f},  {Ease::OutQuad, 0.25f, 0.4375f}, {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutSine, 0.5f, 0.5f}, {Ease::InQuad, 0.5f, 0.25f},     {Ease::OutQuad, 1.0f, 1.0f},
        {Ease::InOutSine, 0.0f, 0.0f},
    };
    // For example, OutQuad at 0.25 is 1 - 0.75^2 = 0.4375, and OutQuint at 0.5 is 1 - 0.5^5 =
    // 0.96875.
    for (auto& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.at), c.expected, 1e-5) << static_cast<int>(c.ease);
}

TEST(Tweens, LaterTweenOnTheSamePropertyWinsAndKillStops) {
    TestWorld w;
    GameObject* o = GameObject::Create("o");
    Tweens::MoveX(o->transform, 5.0f, 0.5f);
    Tweens::MoveX(o->transform, 3.0f, 0.5f);
    w->RunFor(0.6);
    EXPECT_FLOAT_EQ(o->transform.position().x, 3.0f);

    bool completed = false;
    Tween t = Tweens::MoveY(o->transform, 4.0f, 1.0f).OnComplete([&] { completed = true; });
    w->RunFor(0.2);
    // A plain Kill leaves the property where it is and doesn't run OnComplete.
    t.Kill();
    float y = o->transform.position().y;
    w->RunFor(1.0);
    EXPECT_FLOAT_EQ(o->transform.position().y, y);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(t.IsActive());

    Tween done = Tweens::Scale(o->transform, 2.0f, 1.0f).OnComplete([&] { completed = true; });
    // Kill(true) jumps to the end value and runs OnComplete at once; no frame runs in between.
    done.Kill(true);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(o->transform.localScale.x, 2.0f);
}

TEST(Tweens, IncrementalLoopsContinueFromWhereTheLastEnded) {
    TestWorld w;
    GameObject* o = GameObject::Create("spinner");
    Tweens::Rotate(o->transform, {0, 0, 360}, 1.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    w->RunFor(2.5);
    // 2.5 turns of 360 degrees. The angle keeps growing instead of wrapping, or it would read 180
    // here.
    EXPECT_NEAR(o->transform.eulerAngles().z, 900.0f, 0.5f);

    GameObject* y = GameObject::Create("yoyo");
    Tweens::MoveX(y->transform, 1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    w->RunFor(1.5);
    // Half a second into the way back. One frame moves x by 1/60, about 0.017, so the tolerance
    // allows for one frame.
    EXPECT_NEAR(y->transform.position().x, 0.5f, 0.02f);
    w->RunFor(0.6);
    EXPECT_NEAR(y->transform.position().x, 0.0f, 1e-4);
}

TEST(Tweens, UnscaledTimeAndDelayedCallsIgnoreTheTimeScale) {
    TestWorld w;
    GameObject* o = GameObject::Create("o");
    w->SetTimeScale(0.0f);
    Tweens::MoveX(o->transform, 1.0f, 0.5f);
    GameObject* u = GameObject::Create("u");
    Tweens::MoveX(u->transform, 1.0f, 0.5f).SetUpdate(true);
    int calls = 0;
    Tweens::DelayedCall(0.3f, [&] { ++calls; });
    // Adds 100, so calls would read 101 if Kill failed to stop it.
    Tween cancelled = Tweens::DelayedCall(0.3f, [&] { calls += 100; });
    cancelled.Kill();
    w->RunFor(0.6);
    EXPECT_FLOAT_EQ(o->transform.position().x, 0.0f);
    EXPECT_FLOAT_EQ(u->transform.position().x, 1.0f);
    EXPECT_EQ(calls, 1);
}

TEST(Tweens, ATweenWhoseTargetIsDestroyedStopsSilently) {
    TestWorld w;
    GameObject* o = GameObject::Create("o");
    bool completed = false;
    Tween t = Tweens::Scale(o->transform, {0, 0, 0}, 0.5f).OnComplete([&] { completed = true; });
    w->Step(2);
    Destroy(o);
    // Twice the tween's length, so it would have completed had its target stayed.
    w->RunFor(1.0);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}
