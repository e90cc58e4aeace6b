#pragma once
// The Java bridge of the desktop build. It knows the engine's activity class, whose running
// activity hands out a "vibrator" system service. There is no motor to drive: the service
// writes each call to the log ("Vibrator: vibrate(500L)") and keeps it, in order, for whoever
// wants to read it back (tests install a fresh bridge and look at calls()).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/android/JavaBridge.h"

struct JavaCall {
    std::string className;  // class of the object called
    std::string method;
    std::vector<JavaValue> args;
};

class DesktopJavaBridge : public JavaBridge, public std::enable_shared_from_this<DesktopJavaBridge> {
public:
    // False models a device without a vibrator: getSystemService("vibrator") answers null.
    bool hasVibrator = true;

    JavaClassRef FindClass(const std::string& name) override;

    // Every call made on an object of this bridge, oldest first.
    const std::vector<JavaCall>& calls() const { return calls_; }
    // Only the calls of one method.
    std::vector<JavaCall> CallsOf(const std::string& method) const;
    void ClearCalls() { calls_.clear(); }

    void Record(JavaCall call);

private:
    std::vector<JavaCall> calls_;
};
