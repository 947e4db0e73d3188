#pragma once
// Windows' transport: WinHTTP (a DLL every Windows has) on a worker thread of its own,
// one request after another, so the frame loop never meets the network. The same
// rules as the Linux desktop's: only http and https, no redirects followed, the
// certificate checked as Windows checks it, no cookies or automatic logons, every
// answer cut off at kMaxAnswerBytes, and every request bounded in time.

#include <memory>
#include <string>
#include <thread>

#include "app/board/transport.h"

namespace board_client {

class WinHttpTransport final : public Transport {
public:
    /// Requests go to `baseUrl` (http:// or https://, without a trailing slash) + their path.
    explicit WinHttpTransport(std::string baseUrl, std::string userAgent, TransportLimits limits = {});
    /// Drops the requests not yet sent and ends the one under way (its handle is closed
    /// under it): no callback is called after this. A closed handle ends a wait on the
    /// network at once on Windows but not under every emulation of it, so a worker still
    /// waiting is let go to finish by itself, holding only what it shares with nobody.
    ~WinHttpTransport() override;
    WinHttpTransport(const WinHttpTransport&) = delete;
    WinHttpTransport& operator=(const WinHttpTransport&) = delete;

    void send(Request request, Done done) override;

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
    std::thread thread_;
};

}  // namespace board_client
