/*
 * Passes vibrate and cancel requests to the Java service. Both go through Call, which runs Init
 * first, so callers need no set-up; without a service the request is logged and dropped.
 */
#include "game/economy/Vibrator.h"

#include "platform/Debug.h"

JavaClassRef Vibrator::playerClass;
JavaObjectRef Vibrator::currentActivity;
JavaObjectRef Vibrator::vibrator;

namespace {
uint64_t g_bridgeGeneration = 0;  // the bridge the references above came from; 0 for none yet
}

void Vibrator::Init() {
    uint64_t generation = JavaBridge::Generation();
    if (generation == g_bridgeGeneration)
        return;
    // Dropped before the new look-up, so one that throws halfway leaves no vibrator from the
    // former bridge.
    playerClass.reset();
    currentActivity.reset();
    vibrator.reset();
    JavaBridge& bridge = JavaBridge::Current();
    playerClass = bridge.FindClass(JavaBridge::kPlayerClass);
    currentActivity = playerClass->GetStatic(JavaBridge::kCurrentActivityField);
    if (currentActivity) {
        JavaValue service = currentActivity->Call("getSystemService", {std::string("vibrator")});
        // With no object here vibrator stays null, yet the look-up counts as complete and is not
        // repeated until the bridge's generation changes.
        if (auto* object = std::get_if<JavaObjectRef>(&service))
            vibrator = *object;
    }
    // Only a complete look-up is kept; one that threw is tried again on the next call.
    g_bridgeGeneration = generation;
}

void Vibrator::Call(const char* method, const std::vector<JavaValue>& args) {
    Init();
    if (!vibrator) {
        Debug::LogWarning(std::string("Vibrator: no vibrator service; ") + method + " skipped");
        return;
    }
    vibrator->Call(method, args);
}

void Vibrator::Vibrate(Vibration vibration) {
    Vibrate(Milliseconds(vibration));
}

void Vibrator::Vibrate(int64_t milliseconds) {
    Call("vibrate", {JavaValue(milliseconds)});
}

void Vibrator::Cancel() {
    Call("cancel", {});
}
