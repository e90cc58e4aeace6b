/*
 * Gives the current time from one replaceable process-wide source, or from the system clock when
 * the source is empty. ScopedWallClock installs a source that reads a time it shares with the
 * object, so Set and Advance change what UtcNow returns. Its end empties the source, whatever was
 * installed before it.
 */
#include "platform/services/WallClock.h"

#include <memory>
#include <mutex>

namespace {
std::mutex& ClockMutex() {
    static std::mutex m;
    return m;
}
WallClock::Source& CurrentSource() {
    static WallClock::Source source;
    return source;
}
}  // namespace

WallClock::TimePoint WallClock::UtcNow() {
    // Copied under the lock but called outside it, so a source may take locks of its own, or even
    // call SetSource, without deadlocking on the clock's mutex.
    Source source;
    {
        std::lock_guard lock(ClockMutex());
        source = CurrentSource();
    }
    return source ? source() : std::chrono::system_clock::now();
}

void WallClock::SetSource(Source source) {
    std::lock_guard lock(ClockMutex());
    CurrentSource() = std::move(source);
}

struct ScopedWallClock::State {
    mutable std::mutex mutex;
    WallClock::TimePoint now;
};

ScopedWallClock::ScopedWallClock(WallClock::TimePoint start) : state_(std::make_shared<State>()) {
    state_->now = start;
    // The source owns a share of the state: a UtcNow call that copied it just before the
    // destructor ran can still read the time.
    WallClock::SetSource([state = state_] {
        std::lock_guard lock(state->mutex);
        return state->now;
    });
}

static WallClock::TimePoint FromEpochSeconds(double seconds) {
    // Fractions survive down to the system clock's tick, and the rest is cut toward zero: 1.5
    // becomes 1500 ms after the epoch.
    return WallClock::TimePoint(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(seconds)));
}

ScopedWallClock::ScopedWallClock(double epochSeconds) : ScopedWallClock(FromEpochSeconds(epochSeconds)) {}

ScopedWallClock::~ScopedWallClock() {
    WallClock::SetSource({});
}

void ScopedWallClock::Set(WallClock::TimePoint now) {
    std::lock_guard lock(state_->mutex);
    state_->now = now;
}

void ScopedWallClock::SetEpochSeconds(double epochSeconds) {
    Set(FromEpochSeconds(epochSeconds));
}

void ScopedWallClock::Advance(std::chrono::system_clock::duration by) {
    std::lock_guard lock(state_->mutex);
    state_->now += by;
}

WallClock::TimePoint ScopedWallClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->now;
}
