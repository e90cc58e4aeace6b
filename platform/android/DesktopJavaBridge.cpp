/*
 * Imitates the small part of Android's Java side needed to vibrate: the player class gives the
 * activity, the activity gives the vibrator, and the vibrator accepts calls. Both objects report
 * calls to the bridge, which keeps them in order for CallsOf. They hold the bridge weakly, so they
 * can outlive it and then simply stop recording. Unknown names throw errors worded like Java's.
 */
#include "platform/android/DesktopJavaBridge.h"

#include <stdexcept>

#include "platform/Debug.h"

namespace {

// Joins arguments for logs and errors: two values 1 and 2 give "1, 2", and an empty list gives an
// empty string.
std::string ArgsText(const std::vector<JavaValue>& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) text += (i ? ", " : "") + ToString(args[i]);
    return text;
}

// Stands in for android.os.Vibrator: "vibrate(long milliseconds)" and "cancel()".
class DesktopVibrator : public JavaObject {
public:
    explicit DesktopVibrator(std::weak_ptr<DesktopJavaBridge> bridge) : bridge_(std::move(bridge)) {}
    const std::string& className() const override { return name_; }

    JavaValue Call(const std::string& method, const std::vector<JavaValue>& args) override {
        // The type must match exactly: vibrate takes a single int64_t, as Java's `long`, and any
        // other type counts as an unknown method.
        bool known = (method == "vibrate" && args.size() == 1 && std::holds_alternative<int64_t>(args[0])) ||
                     (method == "cancel" && args.empty());
        // Throws before logging or recording, so a rejected vibrator call leaves no trace in the
        // bridge.
        if (!known)
            throw std::runtime_error("java.lang.NoSuchMethodError: " + name_ + "." + method + "(" +
                                     ArgsText(args) + ")");
        Debug::Log("Vibrator: " + method + "(" + ArgsText(args) + ")");
        if (auto bridge = bridge_.lock())
            bridge->Record({name_, method, args});
        return {};
    }

private:
    std::string name_ = "android.os.Vibrator";
    std::weak_ptr<DesktopJavaBridge> bridge_;
};

// The running activity: hands out system services by name.
class DesktopActivity : public JavaObject {
public:
    explicit DesktopActivity(std::weak_ptr<DesktopJavaBridge> bridge) : bridge_(std::move(bridge)) {}
    const std::string& className() const override { return name_; }

    JavaValue Call(const std::string& method, const std::vector<JavaValue>& args) override {
        auto bridge = bridge_.lock();
        // Recorded before the check below, so unlike the vibrator's, rejected activity calls do
        // appear in CallsOf.
        if (bridge)
            bridge->Record({name_, method, args});
        if (method != "getSystemService" || args.size() != 1 || !std::holds_alternative<std::string>(args[0]))
            throw std::runtime_error("java.lang.NoSuchMethodError: " + name_ + "." + method + "(" +
                                     ArgsText(args) + ")");
        const std::string& service = std::get<std::string>(args[0]);
        // A missing vibrator, an unknown service or a bridge that is gone all lead to the null
        // reference below rather than an exception, so callers must check for it.
        if (service == "vibrator" && bridge && bridge->hasVibrator) {
            // Created on first request and kept, so repeated requests to this activity return the
            // same object.
            if (!vibrator_)
                vibrator_ = std::make_shared<DesktopVibrator>(bridge_);
            return JavaObjectRef(vibrator_);
        }
        return JavaObjectRef();
    }

private:
    std::string name_ = "android.app.Activity";
    std::weak_ptr<DesktopJavaBridge> bridge_;
    std::shared_ptr<DesktopVibrator> vibrator_;
};

// Owns one activity for its whole life, so each read of the static field gives the same object.
// Any other field name throws.
class DesktopPlayerClass : public JavaClass {
public:
    explicit DesktopPlayerClass(std::weak_ptr<DesktopJavaBridge> bridge)
        : activity_(std::make_shared<DesktopActivity>(std::move(bridge))) {}
    const std::string& name() const override { return name_; }

    JavaObjectRef GetStatic(const std::string& field) override {
        if (field != JavaBridge::kCurrentActivityField)
            throw std::runtime_error("java.lang.NoSuchFieldError: " + name_ + "." + field);
        return activity_;
    }

private:
    std::string name_ = JavaBridge::kPlayerClass;
    std::shared_ptr<DesktopActivity> activity_;
};

}  // namespace

JavaClassRef DesktopJavaBridge::FindClass(const std::string& name) {
    if (name != kPlayerClass)
        throw std::runtime_error("java.lang.ClassNotFoundException: " + name);
    // Each lookup builds a new class object with its own activity and vibrator, though all record
    // into this bridge. The bridge must be owned by a shared_ptr: otherwise weak_from_this is
    // empty, nothing is recorded and no vibrator is offered.
    return std::make_shared<DesktopPlayerClass>(weak_from_this());
}

std::vector<JavaCall> DesktopJavaBridge::CallsOf(const std::string& method) const {
    std::vector<JavaCall> out;
    // Matches the method name alone, whichever class received the call, and returns copies in call
    // order.
    for (auto& call : calls_)
        if (call.method == method)
            out.push_back(call);
    return out;
}

void DesktopJavaBridge::Record(JavaCall call) {
    calls_.push_back(std::move(call));
}
