#pragma once
// Blocking HTTP/1.1 GET for plain "http://" URLs. Callers that must not block (the frame loop)
// run it on a worker thread. The answer's type is the browser build's too (WebBridge::HttpGet).

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Header fields by name and value, in the order they are sent or came.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    int status = 0;  // 0 when no response arrived
    std::string body;
    std::string error;  // empty when a response arrived (whatever its status)
    HttpHeaders headers;

    bool ok() const { return error.empty() && status >= 200 && status < 300; }
    // The first header of that name (in any case); empty when there is none.
    std::string Header(std::string_view name) const {
        auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
        for (const auto& [n, v] : headers)
            if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(),
                                                      [&](char a, char b) { return lower(a) == lower(b); }))
                return v;
        return {};
    }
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
    // Resolves, connects, sends (with `headers` beside its own) and reads the whole response
    // within `timeout`. A header whose name is not a token or whose value holds a line break or
    // another control character is refused before anything is sent.
    static HttpResponse Get(const std::string& url, std::chrono::milliseconds timeout,
                            const HttpHeaders& headers = {});
};
