/*
 * Runs the whole demonstration in one coroutine begun by Start. The five-second waits outlast the
 * longest pulse, 2000 ms, so each pulse ends before the next.
 */
#include "game/economy/VibrationTest.h"

#include "game/economy/Vibrator.h"

void VibrationTest::Start() {
    StartCoroutine(Sequence());
}

IEnumerator VibrationTest::Sequence() {
    Vibrator::Vibrate(Vibration::SHORT);
    co_await WaitForSeconds{5.0f};
    Vibrator::Vibrate(Vibration::MEDIUM);
    co_await WaitForSeconds{5.0f};
    Vibrator::Vibrate(Vibration::LONG);
    co_await WaitForSeconds{5.0f};
    Vibrator::Vibrate(Vibration::VERY_LONG);
    co_await WaitForSeconds{5.0f};
    Vibrator::Vibrate(int64_t{135});
    co_await WaitForSeconds{5.0f};
    Vibrator::Vibrate(int64_t{650});
    co_await WaitForSeconds{5.0f};
    Vibrator::Vibrate(int64_t{2000});
    co_await WaitForSeconds{5.0f};
    Vibrator::Vibrate(int64_t{2000});
    // Half a second into a 2000 ms pulse, so Cancel cuts about 1.5 seconds off.
    co_await WaitForSeconds{0.5f};
    Vibrator::Cancel();
}
