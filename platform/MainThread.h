#pragma once
// Work handed to the main thread from other threads (network I/O, asynchronous service
// continuations). The runtime drains the queue once per frame, before any component runs, so
// everything game code sees happens on the main thread.

#include <functional>

class MainThread {
public:
    // Thread-safe. The callback runs during the next frame's dispatch, in posting order.
    static void Post(std::function<void()> callback);
    // Runs everything posted so far; called by the runtime each frame (and by tools that have
    // no frame loop). Exceptions thrown by a callback are logged, not propagated.
    static int Dispatch();
    // Drops pending callbacks (used when a world is torn down).
    static void Clear();
    static bool IsMainThread();
    // The thread that calls this becomes the main thread (the first caller of Dispatch by default).
    static void BindToCurrentThread();
};
