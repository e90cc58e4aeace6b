#include "platform/android/JavaBridge.h"

#include <cstdio>

#include "platform/android/DesktopJavaBridge.h"

namespace {

std::shared_ptr<JavaBridge>& Installed() {
    static std::shared_ptr<JavaBridge> bridge;
    return bridge;
}

uint64_t& GenerationCounter() {
    static uint64_t generation = 0;
    return generation;
}

}  // namespace

JavaBridge& JavaBridge::Current() {
    auto& bridge = Installed();
    if (!bridge) {
        bridge = std::make_shared<DesktopJavaBridge>();
        ++GenerationCounter();
    }
    return *bridge;
}

std::shared_ptr<JavaBridge> JavaBridge::Install(std::shared_ptr<JavaBridge> bridge) {
    // Moving out leaves the slot null, so the next line must refill it.
    auto previous = std::move(Installed());
    Installed() = bridge ? std::move(bridge) : std::make_shared<DesktopJavaBridge>();
    ++GenerationCounter();
    return previous;
}

uint64_t JavaBridge::Generation() {
    // Forces the first-use install before the counter is read; otherwise a caller could store 0
    // and find it stale after the next Current.
    Current();
    return GenerationCounter();
}

std::string ToString(const JavaValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t l) const { return std::to_string(l) + "L"; }
        std::string operator()(double d) const {
            // As a stream writes it: six significant digits, the shorter of fixed and exponent.
            char text[32];
            std::snprintf(text, sizeof text, "%g", d);
            return text;
        }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const JavaObjectRef& o) const { return o ? o->className() : "null"; }
    };
    return std::visit(Visitor{}, value);
}
