#pragma once
// The browser's way to the world board: each request is one fetch() of the page, sent
// while the frame loop goes on; its answer comes back in a later turn of the browser's
// event loop, between frames. Built for the browser only.

#include <string>

#include "app/board/transport.h"

namespace board_client {

class FetchTransport final : public Transport {
public:
    /// `boardUrl` without its last '/': "https://board.example.org".
    explicit FetchTransport(std::string boardUrl);
    /// Answers still on their way are dropped: their callbacks are never called.
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    void send(Request request, Done done) override;

private:
    std::string boardUrl_;
};

}  // namespace board_client
