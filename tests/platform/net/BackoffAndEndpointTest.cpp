/*
 * Checks that retry delays grow and stay capped, and that a server URL splits into the parts
 * needed to connect. The Backoff tests drive one object through Next and Reset, because the
 * attempts it has counted decide the next delay. The endpoint tests share no state: each URL gives
 * either a filled endpoint or no value plus an error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/Backoff.h"
#include "platform/net/SocketIoSession.h"

using namespace std::chrono_literals;

TEST(Backoff, DoublesFromTheBaseUpToTheCapAndStartsOverAfterReset) {
    // Zero jitter makes the delays exact. The fourth would be 8000 ms and is cut to the cap of
    // 5000.
    Backoff backoff(1000ms, 5000ms, 0.0);
    std::vector<std::chrono::milliseconds> delays;
    for (int i = 0; i < 6; ++i) delays.push_back(backoff.Next());
    EXPECT_EQ(delays,
              (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms, 5000ms, 5000ms, 5000ms}));
    EXPECT_EQ(backoff.Attempts(), 6);
    backoff.Reset();
    EXPECT_EQ(backoff.Attempts(), 0);
    EXPECT_EQ(backoff.Next(), 1000ms);
    // However long the outage, the delay never overflows past the cap.
    for (int i = 0; i < 200; ++i) backoff.Next();
    EXPECT_EQ(backoff.Next(), 5000ms);
}

TEST(Backoff, JitterSpreadsEachDelayBothWaysWithinItsShare) {
    // Attempt n waits 1000 * 2^n moved by at most half of itself, and never more than the cap.
    Backoff backoff(1000ms, 5000ms, 0.5, 12345u);
    // Starts above any possible delay, so the first sample always replaces it.
    std::vector<std::int64_t> low(3, 1 << 30);
    std::vector<std::int64_t> high(3, 0);
    for (int round = 0; round < 300; ++round) {
        // Reset puts the count back to zero, which keeps n equal to the attempt number in every
        // round.
        backoff.Reset();
        for (int n = 0; n < 3; ++n) {
            const auto d = backoff.Next().count();
            const std::int64_t nominal = 1000 << n;
            EXPECT_GE(d, nominal / 2) << "attempt " << n;
            // The cap applies after the jitter: attempt 2 is 4000 ms, which could move to 6000 but
            // must stop at 5000.
            EXPECT_LE(d, std::min<std::int64_t>(nominal * 3 / 2, 5000)) << "attempt " << n;
            low[n] = std::min(low[n], d);
            high[n] = std::max(high[n], d);
        }
    }
    // The bounds above would also pass without any jitter, so the extremes over 300 rounds must
    // show movement both ways.
    for (int n = 0; n < 3; ++n) {
        EXPECT_LT(low[n], 1000 << n) << "attempt " << n << " never came early";
    }
    EXPECT_GT(high[0], 1000);
    EXPECT_GT(high[1], 2000);
    EXPECT_EQ(high[2], 5000);  // 4000 moved up is capped
}

TEST(SocketEndpoint, UrlsGiveHostPortPathAndHostHeader) {
    struct Case {
        std::string url;
        bool tls;
        std::string host, port, path, query, hostHeader;
    };
    // A missing port becomes 80, or 443 with TLS, and the host header leaves out a port equal to
    // that default. An empty path or a bare slash becomes /socket.io/, and other paths gain a
    // closing slash. IPv6 brackets are removed from the host but kept in the header.
    const std::vector<Case> cases = {
        {"ws://127.0.0.1:8888/socket.io/", false, "127.0.0.1", "8888", "/socket.io/", "", "127.0.0.1:8888"},
        {"ws://127.0.0.1:8888", false, "127.0.0.1", "8888", "/socket.io/", "", "127.0.0.1:8888"},
        {"wss://game.example.test", true, "game.example.test", "443", "/socket.io/", "", "game.example.test"},
        {"https://game.example.test:443/", true, "game.example.test", "443", "/socket.io/", "",
         "game.example.test"},
        {"http://h:80/custom", false, "h", "80", "/custom/", "", "h"},
        {"wss://[::1]:9443/io/?app=7&x=y", true, "::1", "9443", "/io/", "app=7&x=y", "[::1]:9443"},
        {"ws://h?app=7", false, "h", "80", "/socket.io/", "app=7", "h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string error;
        auto e = SocketEndpoint::Parse(c.url, &error);
        ASSERT_TRUE(e) << error;
        EXPECT_EQ(e->tls, c.tls);
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(e->port, c.port);
        EXPECT_EQ(e->path, c.path);
        EXPECT_EQ(e->query, c.query);
        EXPECT_EQ(e->hostHeader, c.hostHeader);
    }
    // Ports must be all digits from 1 to 65535, so 65536 is the first one too high. A missing or
    // unsupported scheme, an empty host, an unclosed bracket and user info are refused too.
    for (const std::string bad :
         {"127.0.0.1:8888", "ftp://h/", "ws://", "ws://[::1:80/", "ws://h:80x/", "ws:///x", "ws://h:99999/",
          "ws://h:65536", "wss://[::1]:70000/", "ws://h:0/", "ws://h:/", "ws://u:p@h/"}) {
        std::string error;
        EXPECT_FALSE(SocketEndpoint::Parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(SocketEndpoint, QueryTextIsPercentEncodedExceptUnreservedCharacters) {
    EXPECT_EQ(PercentEncode("aZ09-_.~"), "aZ09-_.~");
    // Encoding works byte by byte, so the two UTF-8 bytes of one letter give %C3%A9. A space
    // becomes %20, not a plus, and a real plus becomes %2B.
    EXPECT_EQ(PercentEncode("\xC3\xA9 & =?/#+"), "%C3%A9%20%26%20%3D%3F%2F%23%2B");
    EXPECT_EQ(PercentEncode(""), "");
}
