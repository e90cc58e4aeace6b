/*
 * Measures the Socket.IO client against a server and prints the figures as one JSON line. Bench
 * parses the options, connects, times acknowledged echoes one by one, then times a burst of
 * unacknowledged events closed by one acknowledged count. Each wait goes through Pump, which
 * dispatches the main-thread queue until a callback has set the local variable being watched. Bad
 * options give exit code 1; a failed connection, a timeout or a wrong count gives 3.
 */
#include "app/tovren/Bench.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/MainThread.h"
#include "platform/net/SocketIoClient.h"

namespace {

using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

struct BenchOptions {
    std::string url;
    int roundTrips = 1000;
    int burst = 10000;
};

// Accepts the value only if stol consumed all of it: "12x" uses two of three characters and is
// rejected. An empty value passes the length test with used = 0, but n is still -1 and fails the
// range test.
int Count(const std::string& option, const std::string& value) {
    std::size_t used = 0;
    long n = -1;
    try {
        n = std::stol(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != value.size() || n < 1 || n > 10'000'000)
        throw std::invalid_argument(option + ": expected a whole number from 1 to 10000000, got \"" + value +
                                    "\"");
    return static_cast<int>(n);
}

BenchOptions Parse(int argc, char** argv) {
    BenchOptions o;
    // Starts at 2 because argv[1] is the subcommand. Options come in pairs, and a repeated one
    // overrides the earlier.
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            throw std::invalid_argument(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--url")
            o.url = value;
        else if (option == "--n")
            o.roundTrips = Count(option, value);
        else if (option == "--burst")
            o.burst = Count(option, value);
        else
            throw std::invalid_argument("unknown option " + option);
    }
    if (o.url.empty())
        throw std::invalid_argument("--url is required");
    return o;
}

// Runs the main-thread queue until `done`, without sleeping: the figures are the client's, not
// a frame's. Throws when the server does not answer within `seconds`.
template <class F>
void Pump(F done, const char* what, double seconds = 30) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            throw std::runtime_error(std::string("no answer while ") + what);
        // Gives up the time slice only when nothing was dispatched, so queued work is drained
        // without a pause.
        if (MainThread::Dispatch() == 0)
            std::this_thread::yield();
    }
}

// Takes a copy, so the caller's order survives the sort. The rank is rounded to the nearest index:
// for 1000 values, p = 0.99 gives index 989. The list must not be empty, which Count ensures by
// refusing 0 round trips.
double Percentile(std::vector<double> sorted, double p) {
    std::sort(sorted.begin(), sorted.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace

int Bench(int argc, char** argv) {
    BenchOptions options;
    try {
        options = Parse(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "tovren bench: " << e.what() << "\n";
        return 1;
    }
    MainThread::BindToCurrentThread();
    SocketIoClient::Options clientOptions;
    clientOptions.url = options.url;
    // A failed connection should end the run, not start retries that would blur the timing.
    clientOptions.reconnection = false;
    SocketIoClient client(clientOptions);
    try {
        std::string refused;
        client.On("connect_error", [&](const json& args) {
            // Never left empty, since a non-empty text is what ends the wait for the connection.
            refused = args.is_array() && !args.empty() ? args[0].dump() : "refused";
        });
        client.Open();
        Pump([&] { return client.Connected() || !refused.empty(); }, "connecting", 10);
        if (!client.Connected())
            throw std::runtime_error("could not connect: " + refused);

        std::vector<double> rtts;
        rtts.reserve(static_cast<std::size_t>(options.roundTrips));
        for (int i = 0; i < options.roundTrips; ++i) {
            bool acked = false;
            const auto start = Clock::now();
            client.Emit("echo", json::array({i}), [&](const json&) { acked = true; });
            // The next echo is sent only after this one is acknowledged, so the times show
            // latency, not throughput.
            Pump([&] { return acked; }, "waiting for an echo");
            rtts.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }

        const auto start = Clock::now();
        for (int i = 0; i < options.burst; ++i) client.Emit("log", json::array({i}));
        // -1 means no answer yet and -2 an answer without an integer. The latter ends the wait and
        // then fails the comparison with the burst, which is at least 1.
        long long seen = -1;
        client.Emit("count", json::array(), [&](const json& args) {
            seen = args.is_array() && !args.empty() && args[0].is_number_integer() ? args[0].get<long long>()
                                                                                   : -2;
        });
        Pump([&] { return seen != -1; }, "waiting for the count", 120);
        // Includes the round trip of the closing count; 10000 events in 0.5 s give 20000 per
        // second.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        client.Close();
        // A rate is reported only if the server saw exactly as many events as were sent.
        if (seen != options.burst) {
            std::cerr << "tovren bench: the server counted " << seen << " of " << options.burst
                      << " log events\n";
            return 3;
        }
        json result = {{"rtt_p50_us", Percentile(rtts, 0.50)},
                       {"rtt_p99_us", Percentile(rtts, 0.99)},
                       {"burst_msgs_per_s", static_cast<double>(options.burst) / seconds}};
        std::cout << result.dump() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tovren bench: " << e.what() << "\n";
        client.Close();
        return 3;
    }
}
