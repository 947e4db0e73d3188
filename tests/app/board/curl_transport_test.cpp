// The desktop's transport against a small HTTP server in the test: what reaches the
// server, and how an answer comes back, bounded and read with care.

#include "app/board/curl_transport.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

namespace {

using board_client::Answer;
using board_client::CurlTransport;
using board_client::Request;

// Serves the canned answers on a thread of its own from construction to destruction. Each test
// declares it ahead of the transport that talks to it, so the transport is destroyed first.
class LocalServer {
public:
    LocalServer() {
        // Returns the content type and body joined by "|", so one comparison covers both. Status
        // 201 rather than the usual 200 shows that the server's own status comes through.
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "application/json");
        });
        server_.Get("/long", [](const httplib::Request&, httplib::Response& res) {
            // One byte over the bound is the smallest answer that has to be refused.
            res.set_content(std::string(board_client::kMaxAnswerBytes + 1, 'x'), "application/json");
        });
        server_.Get("/busy", [](const httplib::Request&, httplib::Response& res) {
            res.status = 429;
            res.set_header("Retry-After", "17");
            res.set_content("{}", "application/json");
        });
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            // Only POST is registered for /echo, so a client that followed this with a GET would
            // report 404 instead of the redirect's 302.
            res.set_redirect("/echo");
        });
        // Binding happens before the thread starts, so port_ is set before url() can be called.
        // The system picks a free port.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the loop runs would be missed, and the loop would never end.
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LocalServer() {
        // Stopping makes the listening call return. Without it the join would wait forever, and
        // destroying an unjoined thread would end the program.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Turns the callback into a blocking call. The callback must run exactly once: without a call
// get() never returns, and a second set_value throws.
Answer sendAndWait(CurlTransport& transport, Request request) {
    std::promise<Answer> promise;
    transport.send(std::move(request), [&](Answer answer) { promise.set_value(std::move(answer)); });
    return promise.get_future().get();
}

TEST(CurlTransport, APostArrivesAsJsonAndItsAnswerComesBack) {
    LocalServer server;
    CurlTransport transport(server.url(), "vantrell test");
    const Answer answer = sendAndWait(transport, {Request::Method::Post, "/echo", R"({"a":1})"});
    EXPECT_EQ(answer.status, 201);
    EXPECT_EQ(answer.body, R"(application/json|{"a":1})");
}

TEST(CurlTransport, AnAnswerOverTheBoundIsNoAnswer) {
    LocalServer server;
    CurlTransport transport(server.url(), "vantrell test");
    const Answer answer = sendAndWait(transport, {Request::Method::Get, "/long", ""});
    EXPECT_EQ(answer.status, 0);
    EXPECT_TRUE(answer.body.empty());
    EXPECT_FALSE(answer.failure.empty());
}

TEST(CurlTransport, RetryAfterIsReadAndRedirectsAreNotFollowed) {
    LocalServer server;
    CurlTransport transport(server.url(), "vantrell test");
    const Answer busy = sendAndWait(transport, {Request::Method::Get, "/busy", ""});
    EXPECT_EQ(busy.status, 429);
    EXPECT_EQ(busy.retryAfterSeconds, 17);
    EXPECT_EQ(sendAndWait(transport, {Request::Method::Get, "/moved", ""}).status, 302);
}

TEST(CurlTransport, NoServerIsNoAnswerWithAReason) {
    std::string url;
    {
        // Taking the address from a server that then goes out of scope leaves a well-formed URL on
        // which this test no longer listens.
        LocalServer gone;
        url = gone.url();
    }
    CurlTransport transport(url, "vantrell test");
    const Answer answer = sendAndWait(transport, {Request::Method::Get, "/echo", ""});
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.failure.empty());
}

}  // namespace
