/*
 * Drives a world frame by frame and checks the order in which hooks, fixed steps, coroutines and
 * end-of-frame destruction happen. Phases writes its hook calls to g_journal, so a test clears the
 * journal, runs some frames and compares the text it finds; Routines does the same for coroutines
 * through its own seen list. Time is moved by the tests' own calls to Frame, Step and RunFor,
 * which makes the expected times exact. Objects go into the current world, so a TestWorld has to
 * exist before the first GameObject::Create.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Coroutine.h"
#include "platform/Physics2D.h"
#include "platform/Tween.h"
#include "platform/World.h"
#include "tests/common/TestWorld.h"

namespace {

// Shared by the tests that use Phases, so each of them clears it first; entries left by an earlier
// test would otherwise break the exact comparisons.
std::vector<std::string> g_journal;

struct Phases : Behaviour<Phases> {
    // Read at the time of each entry. A test that changes it after AddComponent on an active
    // object still finds Awake and OnEnable under "a", because those two have run by then.
    std::string id = "a";
    void Note(const std::string& what) { g_journal.push_back(id + ":" + what); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        // StartCoroutine runs the routine up to its first co_await before it returns, so "routine
        // begins" lands right after "Start" and before the frame's fixed step.
        StartCoroutine(Routine());
    }
    void FixedUpdate() override { Note("Fixed"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("Late"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    IEnumerator Routine() {
        Note("routine begins");
        co_await NextFrame{};
        Note("routine next frame");
    }
};

struct Thrower : Behaviour<Thrower> {
    int updates = 0;
    void Update() override {
        // Counted before the throw, so the number shows how often the hook was entered, not how
        // often it finished.
        ++updates;
        throw std::runtime_error("bad update");
    }
    // The log line names the component by this text, as in "Exception in Thrower.Update on 'bad'".
    const char* TypeName() const override { return "Thrower"; }
};

struct Routines : Behaviour<Routines> {
    std::vector<std::string> seen;
    IEnumerator Wait(float seconds, std::string tag) {
        co_await WaitForSeconds{seconds};
        // Scaled time in whole milliseconds. The added 0.5 makes the cast round to the nearest
        // instead of down, so 0.51667 s is written as 517 and not 516.
        seen.push_back(tag + "@" + std::to_string(static_cast<int>(Time::time() * 1000 + 0.5)));
    }
    IEnumerator Realtime() {
        co_await WaitForSecondsRealtime{0.5f};
        seen.push_back("realtime");
    }
    IEnumerator Fixed() {
        co_await WaitForFixedUpdate{};
        // The flag is read at the moment of resumption, so it tells whether the wait ended within
        // a fixed step or elsewhere in the frame.
        seen.push_back(World::current()->inFixedStep() ? "fixed in step" : "fixed outside");
    }
    IEnumerator Child() {
        seen.push_back("child begins");
        co_await WaitForSeconds{0.1f};
        seen.push_back("child ends");
    }
    IEnumerator Parent() {
        seen.push_back("parent begins");
        // Awaiting another routine runs it at once to its first wait and holds the parent until
        // the child has finished.
        co_await Child();
        seen.push_back("parent ends");
    }
    IEnumerator Forever() {
        for (;;) {
            // Without this wait the loop would never give control back to the frame.
            co_await NextFrame{};
            seen.push_back("tick");
        }
    }
};

}  // namespace

TEST(FrameOrder, HooksRunInTheDocumentedOrder) {
    g_journal.clear();
    TestWorld w;
    auto* a = GameObject::Create("a")->AddComponent<Phases>();
    EXPECT_EQ(g_journal, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    g_journal.clear();
    w->Frame(0.02);  // exactly one fixed step
    EXPECT_EQ(g_journal,
              (std::vector<std::string>{"a:Start", "a:routine begins", "a:Fixed", "a:Update", "a:Late"}));
    g_journal.clear();
    w->Frame(0.01);  // no fixed step this frame
    // NextFrame resumes between Update and LateUpdate. The total is now 0.03 s, short of the
    // second fixed step at 0.04 s.
    EXPECT_EQ(g_journal, (std::vector<std::string>{"a:Update", "a:routine next frame", "a:Late"}));
    g_journal.clear();
    // Destroy only marks the object: it still gets Update and LateUpdate, and OnDisable and
    // OnDestroy follow at the end of that frame, even when the frame lasts zero seconds.
    Destroy(a->gameObject());
    w->Frame(0.0);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"a:Update", "a:Late", "a:OnDisable", "a:OnDestroy"}));
}

TEST(FrameOrder, FixedStepsAccumulateFromScaledTimeAndAreCapped) {
    g_journal.clear();
    TestWorld w;
    GameObject::Create("a")->AddComponent<Phases>();
    auto count = [] { return std::count(g_journal.begin(), g_journal.end(), "a:Fixed"); };
    w->Step(60);  // one second at 60 frames per second: 50 fixed steps
    EXPECT_EQ(count(), 50);
    g_journal.clear();
    // At scale 0 the 30 frames add no scaled time, so no fixed step comes due.
    w->SetTimeScale(0.0f);
    w->Step(30);
    EXPECT_EQ(count(), 0);
    w->SetTimeScale(1.0f);
    w->Frame(1.0);  // a long hitch runs at most 8 steps
    EXPECT_EQ(count(), 8);
}

TEST(FrameOrder, AThrowingHookIsLoggedAndTheFrameGoesOn) {
    g_journal.clear();
    TestWorld w;
    auto* bad = GameObject::Create("bad")->AddComponent<Thrower>();
    GameObject::Create("good")->AddComponent<Phases>()->id = "good";
    w->Step(3);
    // The throwing component stays enabled, so it throws again in each of the three frames, and
    // the other object's Update still runs.
    EXPECT_EQ(bad->updates, 3);
    EXPECT_EQ(std::count(g_journal.begin(), g_journal.end(), "good:Update"), 3);
    EXPECT_EQ(w.log().Count("Exception in Thrower.Update on 'bad': bad update"), 3);
}

// Whatever a tween callback or a scene builder throws, even something that is no std::exception,
// is logged, and the world that was current before the frame is current again after it.
TEST(FrameOrder, AnythingThrownIsLoggedAndTheOuterWorldStaysCurrent) {
    TestWorld framed;
    framed->AddScene("Throws a number", [] { throw 42; });
    Tweens::DelayedCall(0.01f, [] { throw 7; });
    // Constructed second, so it becomes the current world; the delayed call above was made while
    // framed was current and belongs to that one.
    TestWorld outer;
    ASSERT_EQ(World::current(), &*outer);

    framed->RequestScene("Throws a number");
    // Three frames cover 0.05 s, enough for the 0.01 s delay to run out and for the requested
    // scene to be built.
    EXPECT_NO_THROW(framed->Step(3));
    EXPECT_EQ(World::current(), &*outer);
    EXPECT_EQ(framed.log().Count("Exception in tween callback"), 1) << "the tween ends on its first throw";
    EXPECT_EQ(framed.log().Count("Exception while building scene 'Throws a number'"), 1);
}

TEST(FrameOrder, InactiveObjectsWakeOnActivationAndDisabledComponentsSkipUpdates) {
    g_journal.clear();
    TestWorld w;
    GameObject* o = GameObject::Create("o");
    // Deactivated before the component is added, so Awake and OnEnable wait for SetActive(true)
    // instead of running inside AddComponent.
    o->SetActive(false);
    auto* p = o->AddComponent<Phases>();
    w->Step();
    EXPECT_TRUE(g_journal.empty());
    o->SetActive(true);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    g_journal.clear();
    p->SetEnabled(false);
    w->Step(2);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"a:OnDisable"})) << "no Start or Update while disabled";
    g_journal.clear();
    p->SetEnabled(true);
    w->Step();
    // Awake isn't repeated: enabling again gives OnEnable first, and the Start held back while
    // disabled comes with the next frame.
    EXPECT_EQ(g_journal.front(), "a:OnEnable");
    EXPECT_NE(std::find(g_journal.begin(), g_journal.end(), "a:Start"), g_journal.end());
}

TEST(Coroutines, WaitsResumeAtTheirTimes) {
    TestWorld w;
    auto* r = GameObject::Create("r")->AddComponent<Routines>();
    // One frame runs first, so the routines start at 1/60 s rather than at zero; 0.0167 + 0.5
    // gives the 517 expected below.
    w->Step();
    r->StartCoroutine(r->Wait(1.0f, "one"));
    r->StartCoroutine(r->Wait(0.5f, "half"));
    r->StartCoroutine(r->Parent());
    EXPECT_EQ(r->seen, (std::vector<std::string>{"parent begins", "child begins"}))
        << "runs at once to its first wait";
    w->RunFor(1.2);
    // Started at 1/60 s: resumes on the first frame at or past start + wait.
    EXPECT_EQ(r->seen, (std::vector<std::string>{"parent begins", "child begins", "child ends", "parent ends",
                                                 "half@517", "one@1017"}));
}

TEST(Coroutines, RealtimeIgnoresTimeScaleAndFixedResumesInsideTheStep) {
    TestWorld w;
    auto* r = GameObject::Create("r")->AddComponent<Routines>();
    w->SetTimeScale(0.0f);
    r->StartCoroutine(r->Realtime());
    r->StartCoroutine(r->Wait(0.1f, "scaled"));
    // RunFor counts unscaled time, so 0.6 s pass here although scaled time stands still and the
    // 0.1 s scaled wait doesn't come due.
    w->RunFor(0.6);
    EXPECT_EQ(r->seen, (std::vector<std::string>{"realtime"}));
    w->SetTimeScale(1.0f);
    r->seen.clear();
    r->StartCoroutine(r->Fixed());
    // Two frames give 0.033 s, more than one 0.02 s fixed step and less than the 0.1 s the
    // "scaled" routine still waits for.
    w->Step(2);
    EXPECT_EQ(r->seen.front(), "fixed in step");
}

TEST(Coroutines, StopWithTheirOwnerOnDestroyDeactivateOrRequest) {
    TestWorld w;
    auto* r = GameObject::Create("r")->AddComponent<Routines>();
    Coroutine c = r->StartCoroutine(r->Forever());
    // The routine reached its first NextFrame inside StartCoroutine, so three frames give exactly
    // three ticks.
    w->Step(3);
    EXPECT_EQ(r->seen.size(), 3u);
    EXPECT_TRUE(c.running());
    r->StopCoroutine(c);
    EXPECT_FALSE(c.running());
    w->Step(3);
    EXPECT_EQ(r->seen.size(), 3u);

    r->StartCoroutine(r->Forever());
    r->gameObject()->SetActive(false);
    r->gameObject()->SetActive(true);
    w->Step(3);
    EXPECT_EQ(r->seen.size(), 3u) << "deactivation ends routines for good";

    r->StartCoroutine(r->Forever());
    w->Step();
    EXPECT_EQ(r->seen.size(), 4u);
    // r is valid until the end of the next frame and gone after it, so the test doesn't read it
    // again.
    Destroy(r->gameObject());
    w->Step(3);  // must not touch the freed component
}
