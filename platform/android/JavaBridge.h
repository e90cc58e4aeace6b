#pragma once
// The engine's bridge to the platform's Java objects: find a class by name, read one of its
// static fields, call a method by name with boxed arguments. Game code (the vibrator) talks to
// Android only through this. On the desktop the current bridge is a DesktopJavaBridge that
// records and logs every call; tests install one of their own to read the calls back.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class JavaObject;
using JavaObjectRef = std::shared_ptr<JavaObject>;

// A boxed argument or result. Integers keep their Java width: int is int32_t, long is int64_t.
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, JavaObjectRef>;

class JavaObject {
public:
    virtual ~JavaObject() = default;
    virtual const std::string& className() const = 0;
    // Calls an instance method; throws std::runtime_error when the object has no such method.
    virtual JavaValue Call(const std::string& method, const std::vector<JavaValue>& args) = 0;
};

class JavaClass {
public:
    virtual ~JavaClass() = default;
    virtual const std::string& name() const = 0;
    // Reads a static object field; throws std::runtime_error when the class has no such field.
    virtual JavaObjectRef GetStatic(const std::string& field) = 0;
};
using JavaClassRef = std::shared_ptr<JavaClass>;

class JavaBridge {
public:
    // The engine's activity class and the static field holding the running activity.
    static constexpr const char* kPlayerClass = "com.tovren.engine.PlayerActivity";
    static constexpr const char* kCurrentActivityField = "currentActivity";

    virtual ~JavaBridge() = default;
    // Throws std::runtime_error when no class has that name.
    virtual JavaClassRef FindClass(const std::string& name) = 0;

    // The installed bridge; a desktop bridge is installed on first use.
    static JavaBridge& Current();
    // Makes `bridge` current (null puts a fresh desktop bridge back) and returns the previous one.
    static std::shared_ptr<JavaBridge> Install(std::shared_ptr<JavaBridge> bridge);
    // Changes each time a bridge is installed, so callers that keep Java objects know to fetch
    // them again.
    static uint64_t Generation();
};

// A Java value as text, for logs: 500L, 7, "vibrator", null.
std::string ToString(const JavaValue& value);

// Installs a bridge for the lifetime of a scope (a test) and restores the previous one after.
class ScopedJavaBridge {
public:
    explicit ScopedJavaBridge(std::shared_ptr<JavaBridge> bridge)
        : previous_(JavaBridge::Install(std::move(bridge))) {}
    ~ScopedJavaBridge() { JavaBridge::Install(std::move(previous_)); }
    ScopedJavaBridge(const ScopedJavaBridge&) = delete;
    ScopedJavaBridge& operator=(const ScopedJavaBridge&) = delete;

private:
    std::shared_ptr<JavaBridge> previous_;
};
