#pragma once
// Delays between reconnection attempts: exponential back-off with jitter. Attempt n (from 0)
// waits base * 2^n, moved up or down by a random share of up to `jitter` of itself, capped at
// `max`. Reset() after a success starts the sequence again.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

class Backoff {
public:
    Backoff(std::chrono::milliseconds base, std::chrono::milliseconds max, double jitter,
            std::uint32_t seed = std::random_device{}())
        : base_(base.count()), max_(max.count()), jitter_(std::clamp(jitter, 0.0, 1.0)), rng_(seed) {}

    std::chrono::milliseconds Next() {
        double ms = static_cast<double>(base_) * std::pow(2.0, std::min(attempts_++, 62));
        if (jitter_ > 0) {
            const double r = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
            const double deviation = std::floor(r * jitter_ * ms);
            ms = std::uniform_int_distribution<int>(0, 1)(rng_) == 0 ? ms - deviation : ms + deviation;
        }
        return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(ms, static_cast<double>(max_))));
    }
    int Attempts() const { return attempts_; }
    void Reset() { attempts_ = 0; }

private:
    std::int64_t base_;
    std::int64_t max_;
    double jitter_;
    int attempts_ = 0;
    std::mt19937 rng_;
};
