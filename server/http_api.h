#pragma once
// The board's HTTP API and page on cpp-httplib: JSON in and out, every error a status and
// {"error": "..."}, bodies of at most 1 MiB, uncompressed, CORS for the allowed origins,
// rate limits per client address and per player key.

#include <memory>
#include <set>
#include <string>

#include "server/board.h"

namespace httplib {
class Server;
}

namespace board {

struct ApiConfig {
    std::set<std::string> allowedOrigins;  // "*" allows any
    int addressPerMinute = 60;             // POSTs a minute per client address
    int playerPerMinute = 12;              // submissions a minute per player key
    std::string addressHeader;             // behind a proxy: the header that holds the client's address
    std::string gameUrl;                   // the game's page, where the board's page links each score's watch view
};

/// A player key: 16 to 128 letters, digits, '-' or '_'.
bool validPlayerKey(const std::string& key);

class HttpApi {
public:
    HttpApi(Board& board, ApiConfig config);
    ~HttpApi();
    HttpApi(const HttpApi&) = delete;
    HttpApi& operator=(const HttpApi&) = delete;
    /// Sets the routes on the server, which must not outlive this.
    void install(httplib::Server& server);

private:
    class Routes;
    ApiConfig config_;
    std::unique_ptr<Routes> routes_;
};

}  // namespace board
