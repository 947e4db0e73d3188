#pragma once
// The desktop's transport: libcurl on a worker thread of its own, one request after
// another, so the frame loop never meets the network. Only http and https, no
// redirects, TLS verified as libcurl verifies it by default, every answer cut off at
// kMaxAnswerBytes, and every transfer bounded in time.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "app/board/transport.h"

namespace board_client {

class CurlTransport final : public Transport {
public:
    /// Requests go to `baseUrl` (http:// or https://, without a trailing slash) + their path.
    explicit CurlTransport(std::string baseUrl, std::string userAgent, TransportLimits limits = {});
    /// Ends the transfer under way at once and drops the requests not yet sent: their
    /// callbacks are never called.
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void send(Request request, Done done) override;

private:
    void work();
    Answer perform(void* curl, const Request& request);

    std::string baseUrl_;
    std::string userAgent_;
    TransportLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<Request, Done>> queue_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;  // last: starts once everything above is ready
};

}  // namespace board_client
