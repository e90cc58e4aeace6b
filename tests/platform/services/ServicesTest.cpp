/*
 * Drives the task, analytics, attribution, remote config and HTTP code against real files, threads
 * and loopback sockets, and checks what lands on disk, in the log or on the wire. A TestWorld
 * supplies the data folder, the main-thread queue and the log, so it is built before the service
 * that uses it. Remote config fetches end in another call, Join, and results and request counts
 * are read after it. Where a second run matters, an inner scope ends the first service and a new
 * one opens the same folder or cache file. A scoped wall clock makes timestamps and fetch
 * intervals exact without sleeping.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/FileUtil.h"
#include "platform/MainThread.h"
#include "platform/PlayerPrefs.h"
#include "platform/http/HttpClient.h"
#include "platform/services/AsyncTask.h"
#include "platform/services/DesktopAnalyticsService.h"
#include "platform/services/DesktopAttributionService.h"
#include "platform/services/DesktopRemoteConfigService.h"
#include "platform/services/WallClock.h"
#include "tests/common/LoopbackHttp.h"
#include "tests/common/TestWorld.h"

namespace {

// Splits the file at newlines and parses each piece as one JSON document. For "{}\n{}\n" the
// pieces start at 0 and 3, and the loop stops when start reaches the size, 6. A file that can't be
// read gives an empty list, so callers check the size before indexing. A malformed line throws out
// of parse and fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    auto text = FileUtil::ReadText(path);
    if (!text)
        return out;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        out.push_back(nlohmann::json::parse(text->substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

TEST(AsyncTask, ContinuationsRunOnTheCompletingThreadOrTheMainThread) {
    TestWorld w;
    AsyncTask task;
    std::thread::id ranOn;
    bool onMain = false;
    // This continuation throws on purpose. The exception has to end up in the log as an error: if
    // it escaped the worker thread's function, std::terminate would end the whole test program.
    // The continuation registered after it must still run.
    task.ContinueWith([&](const AsyncTask& t) {
        ranOn = std::this_thread::get_id();
        EXPECT_TRUE(t.IsFaulted());
        throw std::runtime_error("continuation broke");
    });
    task.ContinueWithOnMainThread([&](const AsyncTask&) { onMain = MainThread::IsMainThread(); });
    std::thread worker([&] { task.Fail("no network"); });
    // The id is taken before join, because a joined std::thread reports the empty id, which would
    // match no thread that ran anything.
    std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(ranOn, workerId);
    // The task has failed by now, but the main-thread continuation is only queued. It runs inside
    // Step, on the thread that steps the world.
    EXPECT_FALSE(onMain);
    w->Step();
    EXPECT_TRUE(onMain);
    EXPECT_EQ(task.Error(), "no network");
    EXPECT_TRUE(w.log().Contains(LogType::Error, "continuation broke"));
    // A continuation added after completion runs at once.
    bool late = false;
    task.ContinueWith([&](const AsyncTask&) { late = true; });
    EXPECT_TRUE(late);
}

TEST(DesktopAnalytics, WritesTypedJsonLinesAndEnforcesItsLimits) {
    TestWorld w;
    // The half second shows that log times are whole milliseconds: 1700000000.5 s is written as
    // 1700000000500.
    ScopedWallClock clock(1700000000.5);
    DesktopAnalyticsService service;
    service.LogEvent("log_play", {{"level", int64_t{5}}, {"rate", 0.5}, {"state", "WIN"}});
    // An event name that starts with a digit is refused whole, so the three LogEvent calls up to
    // the first read leave two lines.
    service.LogEvent("9bad");
    std::vector<AnalyticsParameter> many;
    // p0 to p26 are 27 parameters, and the two added below make 29. The first 25 are kept, so p25,
    // p26 and "long" fall past the limit. "bad-name" also comes after the 25th, yet still gets its
    // own warning about the name.
    for (int i = 0; i < 27; ++i) many.emplace_back("p" + std::to_string(i), int64_t{i});
    many.emplace_back("bad-name", "x");
    many.emplace_back("long", std::string(130, 'a'));
    service.LogEvent("many", many);

    auto lines = JsonLines(service.path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["time"], 1700000000500);
    EXPECT_EQ(lines[0]["event"], "log_play");
    EXPECT_EQ(lines[0]["params"], nlohmann::json::parse(R"({"level":5,"rate":0.5,"state":"WIN"})"));
    EXPECT_TRUE(lines[0]["params"]["level"].is_number_integer());
    EXPECT_EQ(lines[1]["params"].size(), 25u);
    EXPECT_FALSE(lines[1]["params"].contains("long"));  // past the 25th parameter
    EXPECT_TRUE(w.log().Contains(LogType::Warning, "event \"9bad\" dropped"));
    EXPECT_TRUE(w.log().Contains(LogType::Warning, "parameter \"bad-name\" dropped (bad name)"));
    EXPECT_TRUE(w.log().Contains(LogType::Warning, "more than 25 parameters"));

    // Sent as the sole parameter, the long value is within the count limit this time, so its own
    // limit shows: 130 characters are cut to 100 and the parameter is kept. The log is appended
    // to, so the new event is the last line.
    service.LogEvent("cut", {{"long", std::string(130, 'a')}});
    lines = JsonLines(service.path());
    EXPECT_EQ(lines.back()["params"]["long"].get<std::string>().size(), 100u);
}

TEST(DesktopAttribution, KeepsOneDeviceIdAcrossRuns) {
    std::string dataDir = FileUtil::MakeTempDir("attribution");
    std::string adid;
    {
        // The first run lives in this scope, so its service and world are gone before the second
        // run opens the same folder. The folder belongs to the test and is removed at the end by
        // hand.
        WorldOptions o;
        o.dataDir = dataDir;
        TestWorld w(o);
        DesktopAttributionService service;
        // There is no device id until Start has been called.
        EXPECT_FALSE(service.GetAdid().has_value());
        service.Start({"apptoken0001"});
        AttributionEvent e("tok001");
        e.AddCallbackParameter("level", "5");
        e.SetRevenue(1.5, "EUR");
        service.TrackEvent(e);
        ASSERT_TRUE(service.GetAdid().has_value());
        adid = *service.GetAdid();
        auto lines = JsonLines(service.path());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]["kind"], "start");
        EXPECT_EQ(lines[0]["adid"], adid);
        EXPECT_EQ(lines[1]["eventToken"], "tok001");
        EXPECT_EQ(lines[1]["callbackParameters"]["level"], "5");
        EXPECT_EQ(lines[1]["revenue"], 1.5);
    }
    WorldOptions o;
    o.dataDir = dataDir;
    TestWorld again(o);
    DesktopAttributionService service;
    service.Start({"apptoken0001"});
    // The optional is compared with a plain string, so a missing id fails here just as a different
    // one does.
    EXPECT_EQ(service.GetAdid(), adid);
    FileUtil::RemoveAll(dataDir);
}

TEST(HttpClient, ParsesOnlyPlainHttpUrls) {
    HttpUrl u;
    std::string error;
    ASSERT_TRUE(HttpClient::ParseUrl("http://127.0.0.1:8888/remote-config?x=1", u, error));
    EXPECT_EQ(u.host, "127.0.0.1");
    EXPECT_EQ(u.port, "8888");
    EXPECT_EQ(u.target, "/remote-config?x=1");
    // With no port and no path given, the parser fills in 80 and "/". The same u is reused, so
    // these values also show that the earlier port and target were replaced.
    ASSERT_TRUE(HttpClient::ParseUrl("http://example.test", u, error));
    EXPECT_EQ(u.port, "80");
    EXPECT_EQ(u.target, "/");
    // The brackets of an IPv6 literal are removed from the host, and the colons inside them are
    // not taken for the port separator. 65535 is the highest port accepted.
    ASSERT_TRUE(HttpClient::ParseUrl("http://[::1]:65535", u, error)) << error;
    EXPECT_EQ(u.host, "::1");
    EXPECT_EQ(u.port, "65535");
    // In turn: two other schemes, an empty host, a port above 65535, port zero, and a user name
    // with password before the host.
    for (const char* bad :
         {"https://h/x", "ftp://h", "http://:80/", "http://h:99999/", "http://h:0/", "http://u:p@h/"})
        EXPECT_FALSE(HttpClient::ParseUrl(bad, u, error)) << bad;
}

std::string JsonResponse(int status, const std::string& body) {
    return LoopbackHttp::Json(status, body);
}

// For fetches from a loopback server that answers at once: no case here is about a slow answer.
// Two seconds were a deadline a loaded machine can miss, and then the fetch failed, a case that
// counts requests saw one more, and a case that expects a failure passed for the wrong reason.
constexpr uint64_t kAnsweredWithin = 60000;

TEST(DesktopRemoteConfig, ActivatesFetchedValuesAndKeepsThemForTheNextRun) {
    TestWorld w;
    ScopedWallClock clock(1700000000.0);
    std::string cache = FileUtil::Join(w->options().dataDir, "remote-config.json");
    LoopbackHttp server(
        JsonResponse(200, R"({"timeBetweenShowInterstitial":"45","enableCheatInter":true,"n":3})"));
    {
        DesktopRemoteConfigService service(server.url("/remote-config"), cache);
        // The first number is the time allowed for an answer and the second the minimum interval
        // between fetches, both in milliseconds.
        service.SetConfigSettingsAsync({kAnsweredWithin, 1000});
        // The returned task is a handle on shared state: the copy held here shows the completion
        // once Join has waited for the fetch.
        AsyncTask fetched = service.FetchAndActivateAsync();
        service.Join();
        ASSERT_TRUE(fetched.IsCompleted());
        EXPECT_FALSE(fetched.IsFaulted()) << fetched.Error();
        EXPECT_EQ(service.GetValue("timeBetweenShowInterstitial").StringValue(), "45");
        EXPECT_TRUE(service.GetValue("enableCheatInter").BooleanValue());
        EXPECT_EQ(service.GetValue("n").LongValue(), 3);
        EXPECT_EQ(service.Keys()->size(), 3u);

        // Within the minimum interval, no second request.
        service.FetchAndActivateAsync();
        // Joined before counting, so that a request wrongly started by the second call would have
        // reached the server by then.
        service.Join();
        EXPECT_EQ(server.requests, 1);
    }
    // The next run, with the server gone: the fetch fails, the kept values stay active.
    DesktopRemoteConfigService later("http://127.0.0.1:1/remote-config", cache);
    // The clock hasn't moved since the values were kept, so they still count as fresh. An interval
    // of 0 lets this fetch go out, and fail, instead of being held back.
    later.SetConfigSettingsAsync({2000, 0});
    AsyncTask failed = later.FetchAndActivateAsync();
    later.Join();
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_EQ(later.GetValue("timeBetweenShowInterstitial").StringValue(), "45");
    // Values read back from the cache are still reported as remote, not as defaults.
    EXPECT_EQ(later.GetValue("timeBetweenShowInterstitial").Source(), RemoteValueSource::Remote);
}

// The minimum interval holds back a second fetch for the same player, never one with a new token:
// a new player's first token is what places them in the server's experiments.
TEST(DesktopRemoteConfig, ANewTokenIsFetchedWithAtOnceTheSameOneWaitsForTheInterval) {
    struct Case {
        const char* what;
        std::string first, second;
        int laterMs;
        bool asked;
    };
    // The columns are the label, the token for each fetch, the milliseconds between them and
    // whether the second fetch reaches the server. With an interval of 1000, the same token is
    // held back at 999 and let through at exactly 1000. A changed token goes through at 0.
    const Case cases[] = {
        {"no token twice", "", "", 0, false},
        {"the first token", "", "tok-1", 0, true},
        {"the same token", "tok-1", "tok-1", 999, false},
        {"a replaced token", "tok-1", "tok-2", 0, true},
        {"the interval passed", "tok-1", "tok-1", 1000, true},
    };
    for (const Case& c : cases) {
        TestWorld w;
        ScopedWallClock clock(1700000000.0);
        LoopbackHttp server(LoopbackHttp::Json(200, R"({"a":"1"})"));
        DesktopRemoteConfigService service(server.url("/remote-config"),
                                           FileUtil::Join(w->options().dataDir, "rc.json"));
        service.SetConfigSettingsAsync({kAnsweredWithin, 1000});
        service.SetPlayerToken(c.first);
        service.FetchAndActivateAsync();
        service.Join();
        clock.Advance(std::chrono::milliseconds(c.laterMs));
        service.SetPlayerToken(c.second);
        // A call that the interval holds back must not come back as a failure.
        EXPECT_FALSE(service.FetchAndActivateAsync().IsFaulted()) << c.what;
        service.Join();
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), c.asked ? 2u : 1u) << c.what;
        for (size_t i = 0; i < requests.size(); ++i) {
            const std::string& token = i == 0 ? c.first : c.second;
            // No header at all without a token: an empty one would read as a bad token.
            const std::string header = "\r\nX-Player-Token: " + token + "\r\n";
            // With a token, the whole header line is looked for, line breaks included, so "tok-1"
            // could not match a longer token. Without one, the bare header name is looked for and
            // must be absent.
            EXPECT_EQ(requests[i].find(token.empty() ? "X-Player-Token" : header) != std::string::npos,
                      !token.empty())
                << c.what << ": " << requests[i];
        }
    }
}

// Values kept from an earlier run count as fetched with the token kept beside them: a start
// within the interval asks nothing, and the handshake's new token is asked with at once.
TEST(DesktopRemoteConfig, KeptValuesWaitForTheIntervalUntilTheTokenChanges) {
    TestWorld w;
    ScopedWallClock clock(1700000000.0);
    const std::string cache = FileUtil::Join(w->options().dataDir, "rc.json");
    LoopbackHttp server(LoopbackHttp::Json(200, R"({"a":"1"})"));
    {
        // The earlier run fetches once with tok-1 and leaves the values, their time and that token
        // in the cache for the service below.
        DesktopRemoteConfigService earlier(server.url("/remote-config"), cache);
        earlier.SetConfigSettingsAsync({kAnsweredWithin, 1000});
        earlier.SetPlayerToken("tok-1");
        earlier.FetchAndActivateAsync();
        earlier.Join();
    }
    DesktopRemoteConfigService service(server.url("/remote-config"), cache);
    service.SetConfigSettingsAsync({kAnsweredWithin, 1000});
    service.SetPlayerToken("tok-1");
    service.FetchAndActivateAsync();
    service.Join();
    // The one request is the earlier run's. The clock stands still, so the new service finds the
    // kept values fresh for the same token.
    EXPECT_EQ(server.Requests().size(), 1u);
    service.SetPlayerToken("tok-2");
    service.FetchAndActivateAsync();
    service.Join();
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_NE(server.Requests()[1].find("\r\nX-Player-Token: tok-2\r\n"), std::string::npos);
}

TEST(DesktopRemoteConfig, AnErrorStatusOrABodyThatIsNotAnObjectFailsTheFetch) {
    TestWorld w;
    // The brackets balance, so this is well-formed JSON with an object at the top. Only its depth
    // of 100000 arrays can make the fetch fail.
    const std::string deep = R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const std::string& response : {JsonResponse(500, R"({"a":"1"})"), JsonResponse(200, "[1,2]"),
                                        JsonResponse(200, "not json"), JsonResponse(200, deep)}) {
        LoopbackHttp server(response);
        DesktopRemoteConfigService service(server.url("/remote-config"),
                                           FileUtil::Join(w->options().dataDir, "rc.json"));
        service.SetConfigSettingsAsync({kAnsweredWithin, 0});
        AsyncTask task = service.FetchAndActivateAsync();
        service.Join();
        EXPECT_TRUE(task.IsFaulted()) << response.substr(0, 80);
        EXPECT_TRUE(service.Keys()->empty());
        // A failed fetch must leave no cache file. The cases share this path, so a file left by
        // one would also be loaded by the next.
        EXPECT_FALSE(FileUtil::Exists(FileUtil::Join(w->options().dataDir, "rc.json")));
    }
}

TEST(DesktopRemoteConfig, ADamagedCacheIsSetAsideAndTheDefaultsApply) {
    TestWorld w;
    // The same nesting is used twice below, once as "values" itself and once under a key inside
    // it, and the warnings expected differ.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* name;
        std::string cache;  // empty: a FIFO in its place
        const char* logged;
    } cases[] = {
        {"deep", R"({"fetchedAt":1,"values":)" + deep + "}", "nested deeper than"},
        {"deep value", R"({"fetchedAt":1,"values":{"a":)" + deep + "}}", "values.a"},
        {"not json", "{\"values\": {", "not valid JSON"},
        {"no values", R"({"fetchedAt":1})", "not an object with \"values\""},
        {"a key twice", R"({"values":{"a":"1","a":"2"}})", "appears more than once"},
        {"fifo", "", "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = FileUtil::MakeTempDir("rc-cache");
        std::string cache = FileUtil::Join(dir, "remote-config.json");
        // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
        // service therefore has to notice the file type first, or this case would hang.
        if (c.cache.empty())
            ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0);
        else
            FileUtil::WriteAtomic(cache, c.cache);
        {
            // No fetch is started, so the value can come only from the cache or the defaults.
            DesktopRemoteConfigService service("http://127.0.0.1:1/remote-config", cache);
            service.SetDefaultsAsync({{"a", "default"}});
            EXPECT_EQ(service.GetValue("a").StringValue(), "default");
            EXPECT_EQ(service.GetValue("a").Source(), RemoteValueSource::Default);
        }
        // The log gathers messages over all cases, but the path includes this case's own temporary
        // folder, so an earlier warning can't satisfy this check.
        EXPECT_TRUE(w.log().Contains(LogType::Warning, "RemoteConfig: damaged cache " + cache));
        EXPECT_TRUE(w.log().Contains(LogType::Warning, c.logged));
        EXPECT_FALSE(FileUtil::Exists(cache)) << "the next start does not meet it again";
        std::vector<std::string> aside;
        for (const auto& e : std::filesystem::directory_iterator(dir)) aside.push_back(e.path().string());
        // Exactly one file remains, under the new name: the damaged cache was moved, neither
        // deleted nor copied.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(aside[0].starts_with(cache + ".bad-")) << aside[0];
        FileUtil::RemoveAll(dir);
    }
}

}  // namespace

namespace {

TEST(HttpClient, SendsTheGivenHeadersAndReadsTheAnswersOnes) {
    LoopbackHttp server(LoopbackHttp::Json(200, "{}", "ETag: \"v7\"\r\n"));
    HttpResponse r = HttpClient::Get(server.url("/levels"), std::chrono::seconds(5),
                                     {{"If-None-Match", "\"v6\""}, {"X-Test", "a b"}});
    ASSERT_EQ(r.error, "");
    // Header names are matched without regard to case, and a header that is absent reads as an
    // empty string.
    EXPECT_EQ(r.Header("etag"), "\"v7\"");
    EXPECT_EQ(r.Header("ETAG"), "\"v7\"");
    EXPECT_EQ(r.Header("X-Missing"), "");
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_NE(request.find("\r\nIf-None-Match: \"v6\"\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nX-Test: a b\r\n"), std::string::npos) << request;
}

TEST(HttpClient, AHeaderThatCouldSplitTheRequestIsRefusedBeforeAnythingIsSent) {
    LoopbackHttp server(LoopbackHttp::Json(200, "{}"));
    // The first two entries have a bad value, a line break and a NUL byte, and the other three a
    // bad name: a space, nothing at all, a colon. The length 3 is given for the NUL case because a
    // string built from the bare literal would stop after "a".
    const HttpHeaders bad[] = {
        {{"If-None-Match", "\"v1\"\r\nX-Injected: 1"}},
        {{"If-None-Match", std::string("a\0b", 3)}},
        {{"X Bad", "1"}},
        {{"", "1"}},
        {{"X-Bad:", "1"}},
    };
    for (const auto& headers : bad) {
        HttpResponse r = HttpClient::Get(server.url("/"), std::chrono::seconds(5), headers);
        EXPECT_NE(r.error, "") << headers[0].first;
        EXPECT_EQ(r.status, 0);
    }
    // The server outlives the loop, so this count covers all five refusals: none of them got as
    // far as a request.
    EXPECT_EQ(server.requests, 0);
}

}  // namespace
