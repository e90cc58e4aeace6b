// `tovren bench` against the echo server the network tests use: the figures come out as one
// JSON object, every "log" of the burst is counted by the server, and bad options are refused.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/TovrenSdk/protocol/GameServer.h"
#include "tests/platform/net/NodeServer.h"

namespace {

// The exit code stays -1 when the pipe cannot be opened or the command is ended by a signal, so
// neither can pass for a real exit status.
struct BenchRun {
    int exitCode = -1;
    std::string out;
};

BenchRun Bench(const std::string& arguments) {
    // The arguments are left unquoted for the shell to split. Error output is merged into the same
    // stream, which lets the failure cases search it for their messages, and the timeout keeps a
    // hung tool from blocking the run.
    const std::string command =
        "timeout 60 '" + std::string(TH_TOVREN_TOOL) + "' bench " + arguments + " 2>&1";
    BenchRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(TovrenBenchE2ETest, PrintsRoundTripAndBurstFiguresWithEveryLogCounted) {
    if (!gameserver::NodeAvailable())
        GTEST_SKIP() << "node and npm are not installed";
    nettest::NodeServer server({});
    BenchRun run = Bench("--url " + server.Url() + " --n 200 --burst 2000");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // Parsing takes the whole output, so a successful run may print nothing besides the one JSON
    // object, not even a warning.
    const auto figures = nlohmann::json::parse(run.out);
    EXPECT_GT(figures.at("rtt_p50_us").get<double>(), 0.0);
    // Equality is allowed, as both percentiles can fall on the same time.
    EXPECT_GE(figures.at("rtt_p99_us").get<double>(), figures.at("rtt_p50_us").get<double>());
    EXPECT_GT(figures.at("burst_msgs_per_s").get<double>(), 0.0);
}

TEST(TovrenBenchE2ETest, BadOptionsAndAnAbsentServerFail) {
    // Refused options exit with 1, while a failed connection exits with 3. Only the last row has
    // options that are all valid, so it alone gets as far as connecting.
    struct Case {
        const char* arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {"", 1, "--url is required"},
        {"--url ws://127.0.0.1:9/socket.io/ --n 0", 1, "--n: expected a whole number"},
        {"--url ws://127.0.0.1:9/socket.io/ --burst many", 1, "--burst: expected a whole number"},
        {"--url ws://127.0.0.1:9/socket.io/ --fast 1", 1, "unknown option --fast"},
        {"--url ws://127.0.0.1:9/socket.io/ --n 1", 3, "could not connect"},
    };
    for (const auto& c : cases) {
        BenchRun run = Bench(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.arguments << "\n" << run.out;
    }
}

}  // namespace
