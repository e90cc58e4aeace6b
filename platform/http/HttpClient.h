#pragma once
// Blocking HTTP/1.1 GET for plain "http://" URLs. Callers that must not block (the frame loop)
// run it on a worker thread.

#include <chrono>
#include <string>

struct HttpResponse {
    int status = 0;  // 0 when no response arrived
    std::string body;
    std::string error;  // empty when a response arrived (whatever its status)

    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

struct HttpUrl {
    std::string host;
    std::string port = "80";
    std::string target = "/";
};

class HttpClient {
public:
    // Accepts "http://host[:port][/path][?query]"; false (with `error` set) for anything else.
    static bool ParseUrl(const std::string& url, HttpUrl& out, std::string& error);
    // Resolves, connects, sends and reads the whole response within `timeout`.
    static HttpResponse Get(const std::string& url, std::chrono::milliseconds timeout);
};
