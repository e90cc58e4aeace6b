/*
 * Checks vibration calls without a device: a DesktopJavaBridge records the Java calls that
 * Vibrator makes, and the tests read them back. ScopedJavaBridge puts a bridge in place for one
 * block, and the test's own shared pointer keeps the record readable afterwards. Vibrator looks
 * its service up through the current bridge and keeps the result until the bridge changes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/economy/VibrationTest.h"
#include "game/economy/Vibrator.h"
#include "platform/android/DesktopJavaBridge.h"
#include "tests/common/TestWorld.h"

namespace {

// The millisecond argument of every "vibrate" call, with its Java width checked.
std::vector<int64_t> Vibrations(const DesktopJavaBridge& bridge) {
    std::vector<int64_t> lengths;
    for (auto& call : bridge.CallsOf("vibrate")) {
        // Non-fatal checks, since a fatal gtest assertion cannot be used in a function that
        // returns a value. The test on size and type below then keeps a wrong call from being read
        // as a long.
        EXPECT_EQ(call.className, "android.os.Vibrator");
        EXPECT_EQ(call.args.size(), 1u);
        if (call.args.size() == 1 && std::holds_alternative<int64_t>(call.args[0]))
            lengths.push_back(std::get<int64_t>(call.args[0]));
        else
            ADD_FAILURE() << "vibrate takes one long";
    }
    return lengths;
}

}  // namespace

TEST(Vibrator, PassesTheLengthAsOne64BitArgument) {
    TestWorld w;
    auto bridge = std::make_shared<DesktopJavaBridge>();
    ScopedJavaBridge scope(bridge);

    Vibrator::Vibrate(Vibration::LONG);
    ASSERT_EQ(bridge->CallsOf("vibrate").size(), 1u);
    // The comparison covers the type as well as the number, so a 32-bit 500 would not pass.
    EXPECT_EQ(bridge->CallsOf("vibrate")[0].args[0], JavaValue(int64_t{500}));
    EXPECT_TRUE(w.log().Contains("Vibrator: vibrate(500L)"));

    Vibrator::Vibrate(Vibration::SHORT);
    Vibrator::Vibrate(Vibration::MEDIUM);
    Vibrator::Vibrate(Vibration::VERY_LONG);
    Vibrator::Vibrate(int64_t{135});
    Vibrator::Vibrate(int64_t{5'000'000'000});  // past 32 bits: the long is not narrowed
    Vibrator::Cancel();
    EXPECT_EQ(Vibrations(*bridge), (std::vector<int64_t>{500, 100, 250, 1000, 135, 5'000'000'000}));
    auto cancels = bridge->CallsOf("cancel");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_TRUE(cancels[0].args.empty());
    EXPECT_TRUE(w.log().Contains("Vibrator: cancel()"));

    // The activity is asked for the service once; the service object is kept.
    auto lookups = bridge->CallsOf("getSystemService");
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].className, "android.app.Activity");
    EXPECT_EQ(lookups[0].args, std::vector<JavaValue>{std::string("vibrator")});
    EXPECT_TRUE(Vibrator::IsAndroid());
}

TEST(Vibrator, ANewBridgeIsAskedAgainAndAMissingServiceIsSkipped) {
    TestWorld w;
    auto first = std::make_shared<DesktopJavaBridge>();
    {
        // Leaving this block takes the first bridge away, and a service object kept from it must
        // not be used again.
        ScopedJavaBridge scope(first);
        Vibrator::Vibrate(Vibration::SHORT);
    }
    auto none = std::make_shared<DesktopJavaBridge>();
    none->hasVibrator = false;
    ScopedJavaBridge scope(none);
    Vibrator::Vibrate(Vibration::SHORT);
    Vibrator::Cancel();
    EXPECT_EQ(Vibrations(*first).size(), 1u) << "nothing more reaches the old bridge's vibrator";
    // The failed lookup is remembered as well: Vibrate and Cancel together ask once, yet both log
    // that there is no service, hence the count of 2.
    EXPECT_EQ(none->CallsOf("getSystemService").size(), 1u);
    EXPECT_TRUE(none->CallsOf("vibrate").empty());
    EXPECT_EQ(w.log().Count("Vibrator: no vibrator service"), 2);
}

TEST(Vibrator, DemonstrationPlaysItsSequenceFiveSecondsApartAndCutsTheLastShort) {
    TestWorld w;
    auto bridge = std::make_shared<DesktopJavaBridge>();
    ScopedJavaBridge scope(bridge);
    GameObject::Create("Vibration test")->AddComponent<VibrationTest>();
    w->Step();
    EXPECT_EQ(Vibrations(*bridge), std::vector<int64_t>{100});
    // Still short of the second entry, due at 5 seconds; the next 0.2 seconds bring the time to
    // 5.1.
    w->RunFor(4.9);
    EXPECT_EQ(Vibrations(*bridge).size(), 1u);
    w->RunFor(0.2);
    EXPECT_EQ(Vibrations(*bridge), (std::vector<int64_t>{100, 250}));
    w->RunFor(30.0);  // 35.1 s
    // Eight entries, one at 0 and then every 5 seconds up to 35. The last, of 2000 ms, has just
    // begun at 35.1, so no cancel is expected yet; it comes within the next half second.
    EXPECT_EQ(Vibrations(*bridge), (std::vector<int64_t>{100, 250, 500, 1000, 135, 650, 2000, 2000}));
    EXPECT_TRUE(bridge->CallsOf("cancel").empty());
    w->RunFor(0.5);
    EXPECT_EQ(bridge->CallsOf("cancel").size(), 1u);
    EXPECT_EQ(bridge->calls().back().method, "cancel");
    w->RunFor(10.0);
    EXPECT_EQ(bridge->CallsOf("vibrate").size(), 8u) << "the sequence runs once";
}
