#pragma once
// The phone's vibrator, reached through the engine's Java bridge: the running activity hands out
// the "vibrator" system service, which is called with a 64-bit millisecond length. The Java
// objects are fetched on first use and kept (fetched again only if another bridge is installed).
// There is no check for a device without a vibrator beyond not calling a service that is not
// there.

#include <cstdint>
#include <vector>

#include "game/economy/Vibration.h"
#include "platform/android/JavaBridge.h"

class Vibrator {
public:
    static JavaClassRef playerClass;  // the engine's activity class
    static JavaObjectRef currentActivity;
    static JavaObjectRef vibrator;

    static void Vibrate(Vibration vibration);
    static void Vibrate(int64_t milliseconds);
    static void Cancel();
    static bool IsAndroid() { return true; }

private:
    static void Init();
    static void Call(const char* method, const std::vector<JavaValue>& args);
};
