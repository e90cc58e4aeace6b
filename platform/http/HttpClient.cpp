#include "platform/http/HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace asio = boost::asio;

bool HttpClient::ParseUrl(const std::string& url, HttpUrl& out, std::string& error) {
    // Resetting brings back port "80" and target "/", so an `out` used before leaves nothing
    // behind. After a failure it may be partly filled.
    out = HttpUrl{};
    static const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        error = "unsupported URL \"" + url + "\" (only http:// is supported)";
        return false;
    }
    std::string rest = url.substr(scheme.size());
    size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (!out.target.empty() && out.target[0] == '?')
        out.target = "/" + out.target;
    if (authority.find('@') != std::string::npos) {
        error = "URL \"" + url + "\" must not carry credentials";
        return false;
    }
    size_t colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']') == std::string::npos) {
        out.host = authority.substr(0, colon);
        out.port = authority.substr(colon + 1);
        // The digit and length tests must come before std::stoi, which throws on text without
        // digits or on overflow. "65536" passes them and fails the last one.
        if (out.port.empty() || out.port.find_first_not_of("0123456789") != std::string::npos ||
            out.port.size() > 5 || std::stoi(out.port) > 65535) {
            error = "URL \"" + url + "\" has a bad port";
            return false;
        }
    } else {
        out.host = authority;
    }
    if (out.host.empty()) {
        error = "URL \"" + url + "\" has no host";
        return false;
    }
    return true;
}

HttpResponse HttpClient::Get(const std::string& url, std::chrono::milliseconds timeout) {
    HttpResponse response;
    HttpUrl parts;
    if (!ParseUrl(url, parts, response.error))
        return response;
    try {
        asio::io_context io;
        asio::ip::tcp::resolver resolver(io);
        beast::tcp_stream stream(io);
        beast::error_code ec;

        // One deadline for the whole exchange: each step gets what is left of it.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        auto left = [&] {
            // Clamped at zero, so a step that starts after the deadline expires at once instead of
            // getting a negative time.
            return std::max(std::chrono::steady_clock::duration::zero(),
                            deadline - std::chrono::steady_clock::now());
        };

        auto endpoints = resolver.resolve(parts.host, parts.port, ec);
        if (ec) {
            response.error = "cannot resolve " + parts.host + ": " + ec.message();
            return response;
        }
        stream.expires_after(left());
        // The handler writes to the local `ec` by reference, which works because run() returns
        // only after the handler has run.
        stream.async_connect(endpoints, [&](beast::error_code e, const asio::ip::tcp::endpoint&) { ec = e; });
        io.run();
        if (ec) {
            response.error = "cannot connect to " + parts.host + ":" + parts.port + ": " + ec.message();
            return response;
        }

        http::request<http::empty_body> request{http::verb::get, parts.target, 11};
        request.set(http::field::host, parts.host);
        request.set(http::field::user_agent, "tovren-sdk");
        request.set(http::field::accept, "application/json");
        // A context that ran out of work stays stopped. Without restart() the next run() would
        // return at once, with `ec` still showing the last step's success.
        io.restart();
        stream.expires_after(left());
        http::async_write(stream, request, [&](beast::error_code e, size_t) { ec = e; });
        io.run();
        if (ec) {
            response.error = "cannot send the request to " + url + ": " + ec.message();
            return response;
        }

        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // A body over 4 MiB makes the read fail, so it is reported as an error and not cut short.
        parser.body_limit(4 * 1024 * 1024);
        io.restart();
        stream.expires_after(left());
        http::async_read(stream, buffer, parser, [&](beast::error_code e, size_t) { ec = e; });
        io.run();
        if (ec) {
            response.error = "no response from " + url + ": " + ec.message();
            return response;
        }
        // `error` stays empty for any status: a 404 arrives as status 404, and only ok() tells it
        // from a success.
        response.status = static_cast<int>(parser.get().result_int());
        response.body = std::move(parser.get().body());
        beast::error_code ignored;
        stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    } catch (const std::exception& e) {
        response.status = 0;
        response.error = std::string("request to ") + url + " failed: " + e.what();
    }
    return response;
}
