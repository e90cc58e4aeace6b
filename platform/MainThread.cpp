/*
 * Carries callbacks from any thread to the main one through a single queue, whose lock also guards
 * the identity of the main thread.
 */
#include "platform/MainThread.h"

#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/Debug.h"

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> items;
    std::thread::id main{};
    bool bound = false;
};

Queue& Q() {
    static Queue q;
    return q;
}

}  // namespace

void MainThread::Post(std::function<void()> callback) {
    auto& q = Q();
    std::lock_guard lock(q.mutex);
    q.items.push_back(std::move(callback));
}

int MainThread::Dispatch() {
    auto& q = Q();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        if (!q.bound) {
            q.main = std::this_thread::get_id();
            q.bound = true;
        }
        // Taken under the lock but run without it, so a callback may call Post without a deadlock;
        // what it posts waits for the next Dispatch.
        batch.swap(q.items);
    }
    for (auto& callback : batch) Debug::RunLogged("Exception in main-thread callback", callback);
    return static_cast<int>(batch.size());
}

void MainThread::Clear() {
    auto& q = Q();
    std::lock_guard lock(q.mutex);
    q.items.clear();
}

bool MainThread::IsMainThread() {
    auto& q = Q();
    std::lock_guard lock(q.mutex);
    // Until a thread is bound, every thread counts as the main one.
    return !q.bound || q.main == std::this_thread::get_id();
}

void MainThread::BindToCurrentThread() {
    auto& q = Q();
    std::lock_guard lock(q.mutex);
    q.main = std::this_thread::get_id();
    q.bound = true;
}
