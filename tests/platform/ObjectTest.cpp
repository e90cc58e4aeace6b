/*
 * Checks the object model: placement through parents, activation, copying of templates,
 * destruction, handles, component lookups and the random source. Create, Destroy, the Find calls
 * and Random take no world argument, so a test makes its TestWorld before using them and moves
 * time on with Step or RunFor. Probe is attached where a test needs a component; it can record its
 * Awake and Start in a journal, which shows what runs at once and what waits for a frame.
 */
#include "platform/Object.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/World.h"
#include "tests/common/TestWorld.h"

namespace {

// Journal entries carry the value at the time of the call, so a field changed between Awake and
// Start shows up in the text.
struct Probe : Behaviour<Probe> {
    int value = 0;
    Ref<GameObject> child;    // points inside the template: follows the copy
    Ref<GameObject> outside;  // points elsewhere: stays
    // Borrowed from the test and shared by a template and its copies; null means nothing is
    // recorded.
    std::vector<std::string>* journal = nullptr;
    void Awake() override {
        if (journal)
            journal->push_back("Awake " + std::to_string(value));
    }
    void Start() override {
        if (journal)
            journal->push_back("Start " + std::to_string(value));
    }
};

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

}  // namespace

TEST(Transform, WorldAndLocalPlacementFollowTheParentChain) {
    TestWorld w;
    GameObject* parent = GameObject::Create("parent");
    // With this position and scale a local point (x, y) lands at (2x + 2, 2y + 3).
    parent->transform.localPosition = {2, 3, 0};
    parent->transform.localScale = {2, 2, 1};
    GameObject* child = GameObject::Create("child");
    child->transform.localPosition = {1, 1, 0};

    // Staying at world (1, 1) takes the inverse: (1 - 2) / 2 = -0.5 and (1 - 3) / 2 = -1.
    child->transform.SetParent(&parent->transform);  // keeps where it is
    ExpectNear(child->transform.position(), {1, 1, 0});
    ExpectNear(child->transform.localPosition, {-0.5f, -1, 0});

    // Detaching keeps the world place too, which brings the local position back to (1, 1, 0) for
    // the next step.
    child->transform.SetParent(nullptr);
    child->transform.SetParent(&parent->transform, false);  // keeps its local values
    ExpectNear(child->transform.position(), {1 * 2 + 2, 1 * 2 + 3, 0});

    // The local (1, 1) grows to (2, 2), turns to (-2, 2) and moves to (0, 5).
    parent->transform.localEulerAngles = {0, 0, 90};
    ExpectNear(child->transform.position(), {-1 * 2 + 2, 1 * 2 + 3, 0});
    // The target is a world position, so the parent's turn and scale must be undone; the matching
    // local value is (3.5, -4, 0).
    child->transform.SetPosition({10, 10, 0});
    ExpectNear(child->transform.position(), {10, 10, 0});

    EXPECT_EQ(parent->transform.Find("child"), &child->transform);
    EXPECT_EQ(parent->transform.Find("nobody"), nullptr);
    EXPECT_EQ(child->transform.GetSiblingIndex(), 0);
}

TEST(Transform, ActiveInHierarchyNeedsEveryAncestor) {
    TestWorld w;
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    b->transform.SetParent(&a->transform);
    b->tag = "T";
    EXPECT_EQ(GameObject::FindWithTag("T"), b);
    // b's own flag stays set, yet one inactive ancestor is enough to hide it from both tag
    // searches.
    a->SetActive(false);
    EXPECT_TRUE(b->activeSelf());
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_EQ(GameObject::FindWithTag("T"), nullptr);
    EXPECT_TRUE(GameObject::FindGameObjectsWithTag("T").empty());
}

TEST(Instantiate, CopiesTheTreeNamesTheCopyAndRemapsInnerHandles) {
    TestWorld w;
    std::vector<std::string> journal;
    GameObject* elsewhere = GameObject::Create("elsewhere");

    Prefab prefab = GameObject::CreateTemplate("Chest");
    prefab->tag = "NormalLV";
    auto* probe = prefab->AddComponent<Probe>();
    probe->value = 7;
    probe->journal = &journal;
    auto inner = GameObject::CreateTemplate("Lid");
    inner->transform.SetParent(&prefab->transform);
    // These two handles part ways in the copy: the first must lead to the copy's own Lid, the
    // second to the same outside object. Left unmapped, the copy would act on the template's Lid.
    probe->child = inner.get();
    probe->outside = elsewhere;
    EXPECT_TRUE(journal.empty()) << "templates never wake";

    GameObject* copy = Instantiate(prefab);
    EXPECT_EQ(copy->name, "Chest(Clone)");
    EXPECT_EQ(copy->tag, "NormalLV");
    ASSERT_EQ(copy->transform.childCount(), 1);
    EXPECT_EQ(copy->transform.GetChild(0)->gameObject()->name, "Lid");
    auto* copied = copy->GetComponent<Probe>();
    ASSERT_NE(copied, probe);
    EXPECT_EQ(copied->value, 7);
    EXPECT_EQ(copied->child.get(), copy->transform.GetChild(0)->gameObject());
    EXPECT_EQ(copied->outside.get(), elsewhere);
    // Awake has run by the time Instantiate returns; Start waits for the next Step.
    EXPECT_EQ(journal, (std::vector<std::string>{"Awake 7"}));

    // A creator may set fields between Instantiate and Start.
    copied->value = 9;
    w->Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"Awake 7", "Start 9"}));
    EXPECT_EQ(probe->value, 7) << "the template is untouched";
}

TEST(Destroy, TakesEffectAtTheEndOfTheFrameAndHandlesReadAsNone) {
    TestWorld w;
    GameObject* a = GameObject::Create("a");
    GameObject* kid = GameObject::Create("kid");
    kid->transform.SetParent(&a->transform);
    auto* probe = kid->AddComponent<Probe>();
    // Handles to an object, a component and a transform must all notice that the target is gone,
    // the last two through a destroyed parent.
    Ref<GameObject> ref = a;
    Ref<Probe> probeRef = probe;
    Ref<Transform> kidTransform = &kid->transform;

    Destroy(a);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    w->Step();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_FALSE(probeRef);
    EXPECT_FALSE(kidTransform);
    EXPECT_EQ(GameObject::Find("kid"), nullptr);

    GameObject* later = GameObject::Create("later");
    Ref<GameObject> laterRef = later;
    // The checks fall at 0.9 and 1.1 seconds, clear of the exact second on both sides.
    Destroy(later, 1.0f);
    w->RunFor(0.9);
    EXPECT_TRUE(laterRef);
    w->RunFor(0.2);
    EXPECT_FALSE(laterRef);
}

// A raw pointer only comes out of a handle by name, so none slips into a member unnoticed.
static_assert(!std::is_convertible_v<Ref<GameObject>, GameObject*>);
// Nor does going to a base type open an implicit way out.
static_assert(!std::is_convertible_v<Ref<Probe>, Component*>);

TEST(Ref, ComparesByTargetWithHandlesAndPointers) {
    TestWorld w;
    GameObject* a = GameObject::Create("a");
    auto* probe = a->AddComponent<Probe>();
    Ref<GameObject> first = a, second = a, other = GameObject::Create("b");
    Ref<Probe> probeRef = probe;
    Ref<Component> asComponent = probe;

    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first == other);
    EXPECT_TRUE(first == a);
    EXPECT_TRUE(probeRef == asComponent) << "a handle to a base names the same target";
    EXPECT_TRUE(asComponent == probe);

    Destroy(a);
    w->Step();
    EXPECT_TRUE(first == second) << "two dead handles both read as none";
    EXPECT_FALSE(first == other);
    EXPECT_TRUE(probeRef == nullptr);
}

TEST(Components, LookupsWalkSelfParentsAndChildren) {
    TestWorld w;
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid");
    GameObject* leaf = GameObject::Create("leaf");
    mid->transform.SetParent(&root->transform);
    leaf->transform.SetParent(&mid->transform);
    auto* top = root->AddComponent<Probe>();
    auto* low = leaf->AddComponent<Probe>();
    // Both searches begin at the object itself: leaf finds its own Probe, while mid has none and
    // goes up to root or down to leaf.
    EXPECT_EQ(leaf->GetComponentInParent<Probe>(), low);
    EXPECT_EQ(mid->GetComponentInParent<Probe>(), top);
    EXPECT_EQ(mid->GetComponentInChildren<Probe>(), low);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 2u);
    EXPECT_EQ(FindObjectOfType<Probe>(), top);
    // Switching mid off hides leaf's Probe from the default search; passing true brings inactive
    // ones back in.
    mid->SetActive(false);
    EXPECT_EQ(FindObjectsOfType<Probe>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Probe>(true).size(), 2u);
}

TEST(Random, RangesWiderThanHalfTheIntsStayInsideTheirBounds) {
    struct Case {
        int min, max;
    } cases[] = {{INT_MIN, INT_MAX}, {-1, INT_MAX}, {INT_MIN, 1}, {-2000000000, 2000000000}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        TestWorld w(WorldOptions{.seed = 7});
        // Widened first, since c.max - c.min can overflow int: INT_MIN to INT_MAX spans
        // 4294967295. With 200 draws an even spread practically cannot miss a quarter, and the
        // fixed seed makes the outcome repeatable.
        const int64_t quarter = (int64_t{c.max} - c.min) / 4;
        bool low = false, high = false;
        for (int i = 0; i < 200; ++i) {
            int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            low |= v < c.min + quarter;
            high |= v > c.max - quarter;
        }
        // Both ends of the range are reached, not only the part an int offset can hold.
        EXPECT_TRUE(low && high);
    }
}

TEST(Random, SameSeedSameSequenceAndRangesExcludeTheUpperBound) {
    std::vector<int> first, second;
    // A fresh world with the same seed for each pass, so the second list must repeat the first.
    for (auto* out : {&first, &second}) {
        TestWorld w(WorldOptions{.seed = 42});
        for (int i = 0; i < 200; ++i) out->push_back(Random::Range(13, 17));
    }
    EXPECT_EQ(first, second);
    for (int v : first) {
        EXPECT_GE(v, 13);
        EXPECT_LT(v, 17);
    }
    for (int v = 13; v < 17; ++v) EXPECT_NE(std::count(first.begin(), first.end(), v), 0) << v;
    TestWorld w;
    // An empty range gives back its lower bound, the one case where the upper bound comes out.
    EXPECT_EQ(Random::Range(5, 5), 5);
    for (int i = 0; i < 100; ++i) {
        float f = Random::value();
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
}
