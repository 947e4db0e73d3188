/*
 * Maps HTTP requests onto the board and its store and turns the results into JSON, a page or a
 * recording. Requests first pass a common stage that adds CORS headers and refuses unsuitable POST
 * bodies. The POST handlers then count against the rate limits and validate, and only a fully
 * checked submission reaches the board. A handler that has sent an error returns at once, so
 * helpers answering false have already filled in the response.
 */
#include "server/http_api.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/board/identity.h"
#include "server/hashing.h"
#include "server/page.h"
#include "server/rate_limiter.h"

namespace board {

namespace {

constexpr std::size_t kMaxBody = 1 << 20;
constexpr int kMaxTop = 100;

using nlohmann::json;

void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, status, json{{"error", message}});
}

// Lowercase only, matching what hex() writes for ticket ids.
bool isHex(const std::string& text, std::size_t size) {
    if (text.size() != size) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Reads plain decimal digits: "007" gives 7, while an empty text, "-1" and "+5" give nothing. The
// length limit is tested before the loop so that the multiplication cannot overflow.
std::optional<std::int64_t> wholeNumber(const std::string& text, std::int64_t most) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > most) return std::nullopt;
    return value;
}


json statusJson(const SubmissionStatus& status) {
    json body{{"id", status.id}, {"status", stateName(status.state)}};
    // Pending and running submissions carry just id and status, as they have no score or reason
    // yet.
    if (status.state == State::Accepted) {
        body["score"] = status.score;
        body["rank"] = status.rank;
        body["of"] = status.of;
        body["best"] = status.best;
    } else if (status.state == State::Refused) {
        body["reason"] = status.reason;
    }
    return body;
}

}  // namespace

// Nested and defined here so that the header needs no httplib, limiter or hash types.
class HttpApi::Routes {
public:
    Routes(Board& board, const ApiConfig& config)
        : board_(board), config_(config), byAddress_(config.addressPerMinute), byPlayer_(config.playerPerMinute) {}

    void install(httplib::Server& server) {
        server.set_payload_max_length(kMaxBody);
        // CORS headers are added before screening, so a page on an allowed origin can read a
        // refusal as well. Handled ends the request there; Unhandled passes it on to the routes.
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            addCors(req, res);
            return screen(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                    : httplib::Server::HandlerResponse::Handled;
        });
        server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            // Errors sent by the handlers already have a JSON body and must keep their own
            // message; the texts below serve those the server raises itself.
            if (!res.body.empty()) return;
            const char* what = res.status == 404   ? "not found"
                               : res.status == 413 ? "the body is over 1 MiB"
                               : res.status == 405 ? "method not allowed"
                                                   : "bad request";
            sendError(res, res.status, what);
        });
        // The exception's text is left out of the answer, so internal details do not reach the
        // client.
        server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            sendError(res, 500, "internal error");
        });
        // Answers the browser's preflight; the headers it looks for were set by addCors()
        // beforehand.
        server.Options(R"(/v1/.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server.Post("/v1/tickets", [this](const httplib::Request& req, httplib::Response& res) { tickets(req, res); });
        server.Post("/v1/scores", [this](const httplib::Request& req, httplib::Response& res) { scores(req, res); });
        // The pattern admits digits of any length, so the handler still has to bound the number.
        server.Get(R"(/v1/submissions/(\d+))",
                   [this](const httplib::Request& req, httplib::Response& res) { submission(req, res); });
        server.Get("/v1/top", [this](const httplib::Request& req, httplib::Response& res) { top(req, res); });
        server.Get("/v1/rank", [this](const httplib::Request& req, httplib::Response& res) { rank(req, res); });
        server.Get(R"(/v1/replays/(\d+))",
                   [this](const httplib::Request& req, httplib::Response& res) { replay(req, res); });
        server.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            // The page may use inline styles but load no scripts, images or other resources.
            res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
            // The watch view fetches the recording from this board as the reader reached it.
            PageLinks links{config_.gameUrl, {}};
            // The board's own address is needed only for watch links. It is built from the Host
            // header, with https when a proxy reports exactly that scheme and http otherwise.
            if (!links.gameUrl.empty()) {
                const bool tls = req.get_header_value("X-Forwarded-Proto") == "https";
                links.boardUrl = std::string(tls ? "https://" : "http://") + req.get_header_value("Host");
            }
            res.set_content(topPage(board_.store().top(kMaxTop), links), "text/html; charset=utf-8");
        });
    }

private:
    void addCors(const httplib::Request& req, httplib::Response& res) {
        const std::string origin = req.get_header_value("Origin");
        // A request without an Origin, or from one not on the list, still goes on; it just gets no
        // CORS headers, and the browser then withholds the answer from the page.
        if (origin.empty()) return;
        const bool any = config_.allowedOrigins.count("*") != 0;
        if (!any && config_.allowedOrigins.count(origin) == 0) return;
        res.set_header("Access-Control-Allow-Origin", any ? "*" : origin);
        // The answer differs by origin, so a cache must not hand one origin's copy to another.
        res.set_header("Vary", "Origin");
        // A page's client waits as a 429 asks and follows a 202 to its verdict.
        res.set_header("Access-Control-Expose-Headers", "Retry-After, Location");
        // These matter only to a preflight, whose result the browser may keep for the given number
        // of seconds, here a day.
        if (req.method == "OPTIONS") {
            res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
            res.set_header("Access-Control-Allow-Headers", "Content-Type");
            res.set_header("Access-Control-Max-Age", "86400");
        }
    }

    /// Refuses, before the body is read, what is never read: compressed bodies (no gzip
    /// bomb is ever inflated) and chunked ones. True when the request may go on.
    bool screen(const httplib::Request& req, httplib::Response& res) {
        if (req.method != "POST") return true;
        const std::string encoding = req.get_header_value("Content-Encoding");
        // The value "identity" means no encoding at all, so it is let through like a missing
        // header.
        if (!encoding.empty() && encoding != "identity") {
            sendError(res, 415, "compressed bodies are not accepted");
            return false;
        }
        if (req.has_header("Transfer-Encoding")) {
            sendError(res, 411, "a body needs its Content-Length");
            return false;
        }
        // A body over the limit is read past and answered 413 by the server itself
        // (set_payload_max_length), so that the client hears the answer.
        return true;
    }

    std::string clientAddress(const httplib::Request& req) const {
        // Without a configured header, or when the request lacks it, the address of the connection
        // itself is used.
        if (!config_.addressHeader.empty() && req.has_header(config_.addressHeader.c_str()))
            return req.get_header_value(config_.addressHeader.c_str());
        return req.remote_addr;
    }

    /// Counts the request against the client's address; false (with the 429 sent) past the limit.
    bool allowAddress(const httplib::Request& req, httplib::Response& res) {
        // The limiter sees only the keyed hash, so the plain address is not kept in its table.
        return allow(byAddress_, "a:" + addressHash_(clientAddress(req)), res);
    }

    static bool allow(RateLimiter& limiter, const std::string& key, httplib::Response& res) {
        // Zero means the request may go on; another value is the number of seconds to wait, given
        // both in the header and in the message.
        const int wait = limiter.take(key);
        if (wait == 0) return true;
        res.set_header("Retry-After", std::to_string(wait));
        sendError(res, 429, "too many requests; try again in " + std::to_string(wait) + " s");
        return false;
    }

    /// The body as a JSON object, or false with the error sent.
    static bool readJson(const httplib::Request& req, httplib::Response& res, json& body) {
        const std::string type = req.get_header_value("Content-Type");
        // Only the start is compared, so "application/json; charset=utf-8" passes too.
        if (type.rfind("application/json", 0) != 0) {
            sendError(res, 415, "the body must be application/json");
            return false;
        }
        // With exceptions switched off, bad JSON comes back as a discarded value and is answered
        // 400 here, not 500 by the exception handler.
        body = json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            sendError(res, 400, "the body is not a JSON object");
            return false;
        }
        return true;
    }

    void tickets(const httplib::Request& req, httplib::Response& res) {
        // The address limit comes first, so a refused request stores no ticket.
        if (!allowAddress(req, res)) return;
        const Ticket ticket = board_.issueTicket();
        sendJson(res, 201,
                 json{{"ticket", ticket.id},
                      {"seed", ticket.seed},
                      {"rules", board_.config().rules},
                      {"expires_at", ticket.expiresAt}});
    }

    void scores(const httplib::Request& req, httplib::Response& res) {
        // Checks run from cheap to costly: address limit, JSON, fields, rules, player limit. The
        // ticket is claimed last, so a request refused earlier leaves it unused.
        if (!allowAddress(req, res)) return;
        json body;
        if (!readJson(req, res, body)) return;
        // Gives a pointer into body, or null when the field is missing or not a string. The
        // pointers hold only while body lives unchanged.
        auto text = [&](const char* field) -> const std::string* {
            const auto it = body.find(field);
            return it != body.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
        };
        const std::string *ticket = text("ticket"), *name = text("name"), *key = text("player_key"),
                          *rules = text("rules"), *replay = text("replay");
        const auto score = body.find("score");
        if (!ticket || !isHex(*ticket, 32)) return sendError(res, 400, "ticket: not a ticket");
        if (!name || !board_client::validName(*name))
            return sendError(res, 400, "name: 1 to 16 printable characters");
        if (!key || !validPlayerKey(*key))
            return sendError(res, 400, "player_key: 16 to 128 letters, digits, '-' or '_'");
        if (!rules) return sendError(res, 400, "rules: missing");
        // The type is tested before the value is read, so a string or a fraction such as 5.0 is
        // refused without a throw. The upper bound is 2^40.
        if (score == body.end() || !score->is_number_integer() || score->get<std::int64_t>() < 0 ||
            score->get<std::int64_t>() > (std::int64_t(1) << 40))
            return sendError(res, 400, "score: a whole number, 0 or more");
        if (!replay || replay->empty()) return sendError(res, 400, "replay: missing");
        if (*rules != board_.config().rules)
            return sendError(res, 409, "these are other rules than the board's (" + board_.config().rules +
                                           "): update the game");
        // Counted after the form checks, so a malformed request uses up none of the key's
        // allowance. The key is hashed here as well, which keeps it out of the limiter.
        if (!allow(byPlayer_, "p:" + sha256Hex(*key), res)) return;

        const ClaimResult claim = board_.submit({*ticket, *name, *key, score->get<std::int64_t>(), *replay});
        // Only a taken ticket has a submission to wait for; the other outcomes end here.
        switch (claim.claim) {
            case Claim::Unknown: return sendError(res, 404, "unknown ticket");
            case Claim::Used: return sendError(res, 409, "ticket already used");
            case Claim::Expired: return sendError(res, 410, "ticket expired");
            case Claim::Taken: break;
        }
        // This holds the HTTP thread until the verdict or the time limit. With a limit of 0 the
        // status is still read at least once.
        const auto status = board_.waitFor(claim.submissionId, board_.config().answerWithin);
        if (!status) return sendError(res, 500, "the submission is gone");
        answerStatus(*status, res);
    }

    // Accepted gives 200 and refused 422, with the reason repeated under "error" so that clients
    // find it where other errors have it. An unfinished one gives 202 and the place to ask again.
    static void answerStatus(const SubmissionStatus& status, httplib::Response& res) {
        switch (status.state) {
            case State::Accepted: return sendJson(res, 200, statusJson(status));
            case State::Refused: {
                json body = statusJson(status);
                body["error"] = status.reason;
                return sendJson(res, 422, body);
            }
            case State::Pending:
            case State::Running: {
                res.set_header("Location", "/v1/submissions/" + std::to_string(status.id));
                return sendJson(res, 202, statusJson(status));
            }
        }
    }

    void submission(const httplib::Request& req, httplib::Response& res) {
        const auto id = wholeNumber(req.matches[1], std::int64_t(1) << 53);
        const auto status = id ? board_.store().submission(*id) : std::nullopt;
        if (!status) return sendError(res, 404, "unknown submission");
        // Asking after an unfinished submission succeeds in itself, so it gets 200 here, where the
        // POST would get 202.
        if (status->state == State::Pending || status->state == State::Running)
            return sendJson(res, 200, statusJson(*status));
        answerStatus(*status, res);
    }

    void top(const httplib::Request& req, httplib::Response& res) {
        int limit = 10;
        // A missing limit means 10, but a given one must be valid: 0, 101 or "ten" is refused and
        // not clamped.
        if (req.has_param("limit")) {
            const auto value = wholeNumber(req.get_param_value("limit"), kMaxTop);
            if (!value || *value < 1) return sendError(res, 400, "limit: 1 to 100");
            limit = int(*value);
        }
        json entries = json::array();
        for (const Entry& entry : board_.store().top(limit)) {
            entries.push_back({{"rank", entry.rank},
                               {"name", entry.name},
                               {"score", entry.score},
                               {"good_hits", entry.goodHits},
                               {"at", entry.achievedAt},
                               {"replay", "/v1/replays/" + std::to_string(entry.replayId)}});
        }
        sendJson(res, 200, json{{"top", entries}});
    }

    void rank(const httplib::Request& req, httplib::Response& res) {
        // A missing score reads as an empty text, which wholeNumber() refuses, so it gets the same
        // 400.
        const auto score = wholeNumber(req.get_param_value("score"), std::int64_t(1) << 40);
        if (!score) return sendError(res, 400, "score: a whole number, 0 or more");
        const Rank rank = board_.store().rank(*score);
        sendJson(res, 200, json{{"rank", rank.rank}, {"of", rank.of}});
    }

    void replay(const httplib::Request& req, httplib::Response& res) {
        const auto id = wholeNumber(req.matches[1], std::int64_t(1) << 53);
        // An id out of range and one the store does not know end in the same 404.
        const auto recording = id ? board_.store().replay(*id) : std::nullopt;
        if (!recording) return sendError(res, 404, "no such recording");
        // The name uses the parsed number, not the text from the path, so only digits enter the
        // header.
        res.set_header("Content-Disposition", "attachment; filename=\"vantrell-" + std::to_string(*id) + ".txt\"");
        res.set_content(*recording, "text/plain; charset=utf-8");
    }

    Board& board_;
    // Refers to the config held by HttpApi, which must outlive this object.
    const ApiConfig& config_;
    KeyedHash addressHash_;
    RateLimiter byAddress_;
    RateLimiter byPlayer_;
};

bool validPlayerKey(const std::string& key) {
    if (key.size() < 16 || key.size() > 128) return false;
    // The ranges are spelled out so that the result does not depend on the locale and non-ASCII
    // letters are refused.
    for (const char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return false;
    return true;
}

// Routes gets the member config_, not the moved-from parameter. config_ is declared before
// routes_, so it is built first and destroyed last.
HttpApi::HttpApi(Board& board, ApiConfig config)
    : config_(std::move(config)), routes_(std::make_unique<Routes>(board, config_)) {}
// Defined here because unique_ptr needs the complete Routes type to delete it.
HttpApi::~HttpApi() = default;

void HttpApi::install(httplib::Server& server) { routes_->install(server); }

}  // namespace board
