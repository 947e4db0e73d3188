// The desktop's transport (libcurl's on Linux, WinHTTP's on Windows) against a small
// HTTP server in the test: what reaches the server, and how an answer comes back,
// bounded and read with care.

#ifdef _WIN32
#include "app/board/winhttp_transport.h"
#else
#include "app/board/curl_transport.h"
#endif

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace {

using board_client::Answer;
using board_client::Request;
using board_client::TransportLimits;
#ifdef _WIN32
using DesktopTransport = board_client::WinHttpTransport;
#else
using DesktopTransport = board_client::CurlTransport;
#endif

class LocalServer {
public:
    LocalServer() {
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "application/json");
        });
        server_.Get("/long", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(board_client::kMaxAnswerBytes + 1, 'x'), "application/json");
        });
        server_.Get("/busy", [](const httplib::Request&, httplib::Response& res) {
            res.status = 429;
            res.set_header("Retry-After", "17");
            res.set_content("{}", "application/json");
        });
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/echo");
        });
        server_.Get("/cookie", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Set-Cookie", "crumb=1");
            res.set_content(req.get_header_value("Cookie"), "application/json");
        });
        // Answers only once the test lets it (or goes): a board that hangs.
        server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            hanging_ = true;
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return release_; });
            res.set_content("{}", "application/json");
        });
        // One request a connection: a connection the client's system keeps open after the
        // test would hold the server's stop for its keep-alive wait.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the loop runs would be missed, and the loop would never end.
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LocalServer() {
        releaseHanging();
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    /// Lets the requests in /hang be answered.
    void releaseHanging() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }
    /// Waits until a request hangs in /hang.
    void awaitHanging() const {
        while (!hanging_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::atomic<bool> hanging_{false};
    std::thread thread_;
};

Answer sendAndWait(DesktopTransport& transport, Request request) {
    std::promise<Answer> promise;
    transport.send(std::move(request), [&](Answer answer) { promise.set_value(std::move(answer)); });
    return promise.get_future().get();
}

TEST(DesktopTransport, APostArrivesAsJsonAndItsAnswerComesBack) {
    LocalServer server;
    DesktopTransport transport(server.url(), "vantrell test");
    const Answer answer = sendAndWait(transport, {Request::Method::Post, "/echo", R"({"a":1})"});
    EXPECT_EQ(answer.status, 201);
    EXPECT_EQ(answer.body, R"(application/json|{"a":1})");
}

TEST(DesktopTransport, AnAnswerOverTheBoundIsNoAnswer) {
    LocalServer server;
    DesktopTransport transport(server.url(), "vantrell test");
    const Answer answer = sendAndWait(transport, {Request::Method::Get, "/long", ""});
    EXPECT_EQ(answer.status, 0);
    EXPECT_TRUE(answer.body.empty());
    EXPECT_FALSE(answer.failure.empty());
}

TEST(DesktopTransport, RetryAfterIsReadAndRedirectsAreNotFollowed) {
    LocalServer server;
    DesktopTransport transport(server.url(), "vantrell test");
    const Answer busy = sendAndWait(transport, {Request::Method::Get, "/busy", ""});
    EXPECT_EQ(busy.status, 429);
    EXPECT_EQ(busy.retryAfterSeconds, 17);
    EXPECT_EQ(sendAndWait(transport, {Request::Method::Get, "/moved", ""}).status, 302);
}

TEST(DesktopTransport, NoCookieTheBoardSetsIsSentBack) {
    LocalServer server;
    DesktopTransport transport(server.url(), "vantrell test");
    EXPECT_EQ(sendAndWait(transport, {Request::Method::Get, "/cookie", ""}).body, "");
    EXPECT_EQ(sendAndWait(transport, {Request::Method::Get, "/cookie", ""}).body, "");
}

TEST(DesktopTransport, NoServerIsNoAnswerWithAReason) {
    std::string url;
    {
        LocalServer gone;
        url = gone.url();
    }
    DesktopTransport transport(url, "vantrell test");
    const Answer answer = sendAndWait(transport, {Request::Method::Get, "/echo", ""});
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.failure.empty());
}

TEST(DesktopTransport, ABoardThatHangsIsNoAnswerOnceTheRequestsTimeIsUp) {
    LocalServer server;
    TransportLimits limits;
    limits.totalMilliseconds = 300;
    DesktopTransport transport(server.url(), "vantrell test", limits);
    const Answer answer = sendAndWait(transport, {Request::Method::Get, "/hang", ""});
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.failure.empty());
}

TEST(DesktopTransport, ATransportDestroyedMidRequestCallsNothing) {
    LocalServer server;
    std::atomic<int> called{0};
    // Each callback holds a token: once none is held, the transport has let go of them all.
    auto token = std::make_shared<int>();
    const std::weak_ptr<int> held = token;
    {
        DesktopTransport transport(server.url(), "vantrell test");
        transport.send({Request::Method::Get, "/hang", ""}, [&called, token](Answer) { ++called; });
        transport.send({Request::Method::Get, "/busy", ""}, [&called, token](Answer) { ++called; });
        token.reset();
        server.awaitHanging();
    }
    // The request under way may still be answered after its transport went.
    server.releaseHanging();
    while (!held.expired()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(called, 0);
}

}  // namespace
