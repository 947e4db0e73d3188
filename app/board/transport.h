#pragma once
// How the world board's client reaches the server: one request at a time handed to a
// transport, which sends it in the background and calls back with the answer. The
// Linux desktop sends through libcurl on a thread of its own (curl_transport.h),
// Windows through WinHTTP the same way (winhttp_transport.h), the browser through its
// fetch. The client never knows which.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace board_client {

/// The most of a server's answer a transport keeps: every answer the board gives is a
/// few hundred bytes, so anything longer is cut off and counts as no answer.
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

/// How long a desktop transport gives a request.
struct TransportLimits {
    long connectMilliseconds = 5000;
    long totalMilliseconds = 20000;  // a score is answered within the board's 2 s check, or 202
};

struct Request {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string path;  // below the board's address: "/v1/tickets"
    std::string body;  // a POST's JSON body
};

struct Answer {
    int status = 0;             // the HTTP status; 0 when no answer came (see `failure`)
    std::string body;           // at most kMaxAnswerBytes
    int retryAfterSeconds = -1; // a 429's Retry-After, when it gave one in seconds
    std::string failure;        // why no answer came ("could not connect", "timed out"...)
};

class Transport {
public:
    virtual ~Transport() = default;
    using Done = std::function<void(Answer)>;
    /// Sends `request` in the background; `done` is called exactly once with the answer,
    /// from whatever thread the transport answers on, unless the transport is destroyed
    /// first. Never blocks on the network.
    virtual void send(Request request, Done done) = 0;
};

/// The desktop's transport to the board at `baseUrl` (http:// or https://, without a
/// trailing slash): libcurl's on Linux, WinHTTP's on Windows.
std::unique_ptr<Transport> desktopTransport(std::string baseUrl, std::string userAgent);

/// A Retry-After header's value in whole seconds, or -1 when it gives none that way (an
/// HTTP date, or anything but digits and spaces).
inline int retryAfterSeconds(std::string_view value) {
    int seconds = 0;
    bool digits = false;
    for (const char c : value) {
        if (c >= '0' && c <= '9' && seconds < 100000) {
            seconds = seconds * 10 + (c - '0');
            digits = true;
        } else if (c != ' ' && c != '\r' && c != '\n') {
            return -1;
        }
    }
    return digits ? seconds : -1;
}

}  // namespace board_client
