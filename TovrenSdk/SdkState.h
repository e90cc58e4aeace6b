#pragma once
// The SDK keeps its state in statics, as the game reads it (`TovrenSdk::isInitialized`,
// `TovrenAdsSdk::s_lastTimeShowInter`, `TovrenConfig::CONFIG`, the preference records, ...). Those
// names stay the way to read and write it; this is the one place that knows all of them, so a host
// that runs several sessions in one process (a test, a tool) starts each from a fresh process's state.

namespace Tovren {

struct SdkState {
    // Configuration records back to their defaults, the SDK and the splash not started, no ad
    // adapter (and the default adapter factory), the ad pacing and the banner forgotten, the remote
    // preference record unloaded, and no main-thread callback left waiting.
    static void Reset();

    // The SDK as a finished RuntimeInit leaves it, but with no service started and the install
    // time given: for a host (a test, a tool) that brings its own logger, ads or server client
    // and starts them itself. The event throttles are open, so the first event of each family is
    // sent even at time 0.
    static void StartWithoutServices(float installTime);
    // As if the last event of every family were a throttle period ago: the next one is sent.
    static void OpenLogThrottles();
};

}  // namespace Tovren
