#pragma once
// The wall clock (UTC). Game and SDK code read the date and time only through here, so that a
// test or a tool can pin it; by default it is the system clock.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Source = std::function<TimePoint()>;

    static TimePoint UtcNow();
    // Replaces the clock; an empty source restores the system clock.
    static void SetSource(Source source);
};

// A clock that stands still until it is moved, installed for the lifetime of the object.
class ScopedWallClock {
public:
    explicit ScopedWallClock(WallClock::TimePoint start);
    // Seconds since 1970-01-01 00:00 UTC.
    explicit ScopedWallClock(double epochSeconds);
    ~ScopedWallClock();
    ScopedWallClock(const ScopedWallClock&) = delete;
    ScopedWallClock& operator=(const ScopedWallClock&) = delete;

    void Set(WallClock::TimePoint now);
    void SetEpochSeconds(double epochSeconds);
    void Advance(std::chrono::system_clock::duration by);
    WallClock::TimePoint now() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
