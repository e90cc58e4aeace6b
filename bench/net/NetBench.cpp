// Our Socket.IO client against the official server on loopback, and the official JavaScript
// client doing the same work in the same run (the JsClient case), so the two figures can be
// read side by side:
//   rtt_us        mean round trip of one emit with ack
//   msgs_per_s    emits per second in bursts closed by one acknowledged "sync"
// The main-thread queue is polled without sleeping here, to measure the client and not a frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/MainThread.h"
#include "platform/net/SocketIoClient.h"
#include "tests/platform/net/NodeServer.h"

using json = nlohmann::json;

namespace {

constexpr int kRoundTrips = 2000;
constexpr int kBurst = 10000;
constexpr int kBursts = 5;

nettest::NodeServer& Server() {
    static nettest::NodeServer server({});
    return server;
}

template <class F>
void Spin(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("benchmark wait timed out");
        if (MainThread::Dispatch() == 0)
            std::this_thread::yield();
    }
}

std::unique_ptr<SocketIoClient> Connect() {
    MainThread::BindToCurrentThread();
    SocketIoClient::Options options;
    options.url = Server().Url();
    auto client = std::make_unique<SocketIoClient>(options);
    client->Open();
    Spin([&] { return client->Connected(); });
    for (int i = 0; i < 200; ++i) {  // warm-up, as the JavaScript side does
        bool acked = false;
        client->Emit("echo", json::array({1}), [&](const json&) { acked = true; });
        Spin([&] { return acked; });
    }
    return client;
}

void BM_RoundTrip(benchmark::State& state) {
    auto client = Connect();
    std::chrono::duration<double, std::micro> total{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRoundTrips; ++i) {
            bool acked = false;
            client->Emit("echo", json::array({1}), [&](const json&) { acked = true; });
            Spin([&] { return acked; });
        }
        total += std::chrono::steady_clock::now() - start;
    }
    state.counters["rtt_us"] = total.count() / (kRoundTrips * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Throughput(benchmark::State& state) {
    auto client = Connect();
    for (auto _ : state) {
        for (int b = 0; b < kBursts; ++b) {
            for (int i = 0; i < kBurst; ++i) client->Emit("burst", json::array({i}));
            bool synced = false;
            client->Emit("sync", json::array(), [&](const json&) { synced = true; });
            Spin([&] { return synced; });
        }
    }
    state.counters["msgs_per_s"] =
        benchmark::Counter(static_cast<double>(kBurst) * kBursts * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Throughput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Runs bench/net/client.js once per iteration and reports its own measurements.
void BM_JsClient(benchmark::State& state) {
    double rtt = 0;
    double rate = 0;
    for (auto _ : state) {
        const std::string command = "node '" TH_NET_BENCH_DIR "/client.js' --url http://127.0.0.1:" +
                                    std::to_string(Server().Port()) + " --round-trips " +
                                    std::to_string(kRoundTrips) + " --burst " + std::to_string(kBurst) +
                                    " --bursts " + std::to_string(kBursts);
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            throw std::runtime_error("cannot run node");
        std::string out;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        if (pclose(pipe) != 0)
            throw std::runtime_error("client.js failed: " + out);
        const auto result = json::parse(out);
        rtt += result.at("rttMicros").get<double>();
        rate += result.at("messagesPerSecond").get<double>();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["rtt_us"] = rtt / n;
    state.counters["msgs_per_s"] = rate / n;
}
BENCHMARK(BM_JsClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
