// The leaderboard as a client meets it: a real vantrell-board on a free port with its
// own store, real recordings of the game's built-in player, re-played by the game's
// own verifier.

#include <atomic>
#include <future>
#include <sstream>

#include "tests/helpers/board_server.h"

// The same suite runs on each store: Board and Page on SQLite, BoardOnPostgresql and
// PageOnPostgresql on a PostgreSQL the test program starts.
#ifdef VANTRELL_BOARD_ON_POSTGRESQL
#define BOARD_SUITE BoardOnPostgresql
#define PAGE_SUITE PageOnPostgresql
// Registered while globals are set up, before the tests run, so the database is there for the
// first one. GoogleTest takes ownership of the environment and deletes it; the variable exists to
// make the registration happen.
static auto* const postgresqlEnvironment =
    ::testing::AddGlobalTestEnvironment(new board_testing::PostgresqlEnvironment);
#else
#define BOARD_SUITE Board
#define PAGE_SUITE Page
#endif

namespace {

using namespace board_testing;

// Tickets and recordings must be made for the same seed, or the server refuses the score; sharing
// this constant keeps them matched.
constexpr std::uint32_t kSeed = 4242;

// Returns what follows "rules " on the first line that starts with it, or an empty string when no
// line does.
std::string rulesOf(const std::string& recording) {
    std::istringstream lines(recording);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("rules ", 0) == 0) return line.substr(6);
    return "";
}

// A body the server should accept, provided ticket and recording share a seed and the score is the
// recording's own. The rules are read from the recording, so they agree with it. Calls that leave
// out name and key all speak for the same player, which the test of a player's best relies on.
json scoreBody(const std::string& ticket, const std::string& recording, std::int64_t score,
               const std::string& name = "Ada", const std::string& key = "player-key-0123456789") {
    return {{"ticket", ticket}, {"name", name},     {"player_key", key},
            {"rules", rulesOf(recording)}, {"score", score}, {"replay", recording}};
}

/// The recording's header: its lines before the first event.
std::string headerOf(const std::string& recording) {
    // Event lines begin with their frame number, so the first line that starts with a digit ends
    // the header. The result closes with a line break, and callers append their own events
    // straight to it.
    std::istringstream lines(recording);
    std::string header, line;
    while (std::getline(lines, line) && !(!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))))
        header += line + '\n';
    return header;
}

/// The recording with the event on line `index` (counted among event lines) moved by `by` frames.
std::string withEventMoved(const std::string& recording, std::size_t index, int by) {
    std::istringstream lines(recording);
    std::ostringstream out;
    std::string line;
    std::size_t event = 0;
    while (std::getline(lines, line)) {
        // The order of the conditions matters: `event++` is reached for event lines alone, so
        // header lines do not count towards `index`. An index past the last event leaves the
        // recording as it was.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && event++ == index) {
            const auto space = line.find(' ');
            // Replaces the leading frame number and keeps the rest, space included: "10 began 0
            // 880 650" moved by -1 becomes "9 began 0 880 650". The order of the events is not
            // checked, so a large move can put them out of order.
            line = std::to_string(std::stoll(line.substr(0, space)) + by) + line.substr(space);
        }
        out << line << '\n';
    }
    return out.str();
}

/// Polls until `done` holds; the limit is only how long a broken server may take to fail.
template <class Done>
bool eventually(Done done) {
    // A steady clock, so that a change of the system time cannot stretch or cut the wait. `done`
    // is called again and again, about every 2 ms, and must bear that.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Compares two counts the store keeps for the same thing. It is called after a best has been
// replaced, after refusals and after simultaneous submissions, where one count could move without
// the other.
void expectCountsAddUp(BoardServer& server) {
    const board::Tally tally = server.store().tally();
    EXPECT_EQ(tally.bests, tally.counted) << "the counts per score must add up to the number of bests";
}

// Follows one game the whole way: ticket from the public endpoint, recording played on its seed,
// submission, then the result as seen in the top list, the rank query, the stored recording and
// the HTML page.
TEST(BOARD_SUITE, AGameOnItsTicketIsVerifiedRankedListedAndItsRecordingServed) {
    // A real ticket's game is as long as the game took; here it was made in a second, so
    // the time check is given an hour's slack.
    BoardServer server({"--frame-slack-seconds", "3600"});
    const Answer ticket = postJson(server, "/v1/tickets", json::object());
    ASSERT_EQ(ticket.status, 201);
    const auto seed = ticket.body.at("seed").get<std::uint32_t>();
    // A lower bound is enough here: the ticket must stay good for more than 23 hours from now.
    EXPECT_GT(ticket.body.at("expires_at").get<std::int64_t>(), now() + 23 * 3600);
    // The game has to be played on the seed the server handed out; a recording of another seed is
    // refused with 422.
    const std::string recording = gameRecording(seed);
    EXPECT_EQ(ticket.body.at("rules"), rulesOf(recording));
    const std::int64_t score = scoreOf(recording);

    const Answer verdict =
        submit(server, scoreBody(ticket.body.at("ticket"), recording, score, "<b>Bo</b> & co"));
    ASSERT_EQ(verdict.status, 200) << verdict.body.dump();
    EXPECT_EQ(verdict.body.at("status"), "accepted");
    EXPECT_EQ(verdict.body.at("score"), score);
    EXPECT_EQ(verdict.body.at("rank"), 1);
    EXPECT_EQ(verdict.body.at("of"), 1);

    const Answer top = get(server, "/v1/top?limit=5");
    ASSERT_EQ(top.status, 200);
    ASSERT_EQ(top.body.at("top").size(), 1u);
    EXPECT_EQ(top.body["top"][0].at("name"), "<b>Bo</b> & co");
    EXPECT_EQ(top.body["top"][0].at("score"), score);
    EXPECT_EQ(get(server, "/v1/rank?score=" + std::to_string(score + 1)).body, (json{{"rank", 1}, {"of", 1}}));
    // A rank is one more than the number of higher bests. One point above the stored score is
    // therefore first; zero is second if that score is positive, and still first if it is itself
    // zero, since a tie does not push down.
    EXPECT_EQ(get(server, "/v1/rank?score=0").body, (json{{"rank", score > 0 ? 2 : 1}, {"of", 1}}));

    const auto replay = server.client()->Get(top.body["top"][0].at("replay").get<std::string>().c_str());
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->status, 200);
    // The stored recording must come back byte for byte, or it could no longer be re-played to the
    // same score.
    EXPECT_EQ(replay->body, recording);

    const auto page = server.client()->Get("/");
    ASSERT_TRUE(page);
    // Both directions are checked: the escaped form is present and the raw tag is absent, so a
    // page that printed the name twice, once unescaped, would fail.
    EXPECT_NE(page->body.find("&lt;b&gt;Bo&lt;/b&gt; &amp; co"), std::string::npos);
    EXPECT_EQ(page->body.find("<b>Bo"), std::string::npos);
}

// One player submits three games, lower, higher, lower again. The first two must each count as a
// best when they come in; the third must be accepted without replacing anything.
TEST(BOARD_SUITE, APlayersBestIsTheirHighestAndOnlyItsRecordingIsKept) {
    BoardServer server;
    const std::string low = gameRecording(11), high = gameRecording(12);
    std::int64_t lowScore = scoreOf(low), highScore = scoreOf(high);
    ASSERT_NE(lowScore, highScore) << "the fixture needs two games of different scores";
    // Which of the two seeds gives the higher score is left open, so the order is worked out here.
    // The ticket seeds below follow the same flag: with the lower game first, tickets are for 11,
    // then 12, then 11.
    const bool lowFirst = lowScore < highScore;
    const std::string& first = lowFirst ? low : high;
    const std::string& second = lowFirst ? high : low;
    const auto a = submit(server, scoreBody(server.ticket(lowFirst ? 11 : 12), first, scoreOf(first)));
    const auto b = submit(server, scoreBody(server.ticket(lowFirst ? 12 : 11), second, scoreOf(second)));
    ASSERT_EQ(a.status, 200) << a.body.dump();
    ASSERT_EQ(b.status, 200) << b.body.dump();
    EXPECT_TRUE(a.body.at("best"));
    EXPECT_TRUE(b.body.at("best"));
    // A lower game afterwards is accepted but changes nothing.
    const auto c = submit(server, scoreBody(server.ticket(lowFirst ? 11 : 12), first, scoreOf(first)));
    ASSERT_EQ(c.status, 200) << c.body.dump();
    EXPECT_FALSE(c.body.at("best"));
    // It stands where it would among the other players' bests (none), not behind its own.
    EXPECT_EQ(c.body.at("rank"), 1);
    EXPECT_EQ(c.body.at("of"), 1);

    const Answer top = get(server, "/v1/top");
    ASSERT_EQ(top.body.at("top").size(), 1u);
    EXPECT_EQ(top.body["top"][0].at("score"), std::max(lowScore, highScore));
    // Of the three submissions just the second still has its recording. The first lost it when it
    // was beaten, and the third never became a best.
    EXPECT_EQ(get(server, "/v1/replays/" + std::to_string(b.body.at("id").get<int>())).status, 200);
    EXPECT_EQ(get(server, "/v1/replays/" + std::to_string(a.body.at("id").get<int>())).status, 404);
    EXPECT_EQ(get(server, "/v1/replays/" + std::to_string(c.body.at("id").get<int>())).status, 404);
    EXPECT_EQ(get(server, "/v1/rank?score=0").body.at("of"), 1);
    expectCountsAddUp(server);
}

// One refused request: how to build it, the status it must get and a piece of the message. The
// message is checked because several causes share a status; 422 alone stands for a bad line, a
// wrong seed and a wrong score.
struct BadInput {
    const char* what;
    int status;
    const char* says;  // a part of the error message
    // Makes the request's body from a valid one (a fresh ticket on the recording's seed).
    std::function<std::string(BoardServer&, json)> body;
    // The defaults suit nearly every row. The compressed one has to repeat the content type,
    // because aggregate initialisation reaches `headers` only through the member before it.
    std::string contentType = "application/json";
    httplib::Headers headers = {};
};

// Sends the valid body unchanged, so in its row the content type is the sole reason for the
// refusal.
std::string dumped(BoardServer&, json body) { return body.dump(); }

std::string gzipOfZeros(std::size_t size) {
    // A gzip member of `size` zero bytes, made by the system's gzip (it is only a fixture).
    const std::string command = "head -c " + std::to_string(size) + " /dev/zero | gzip -9";
    std::string out;
    // If the pipe cannot be opened the result is an empty string. The bytes are appended with
    // their length, since compressed data may contain zero bytes.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

TEST(BOARD_SUITE, BadInputIsRefusedWithItsStatusAndStoresNothing) {
    // The rows below send many scores from one address and under one player key; with both limits
    // at 0 none of them is turned away with 429 before its own check is reached.
    BoardServer server({"--player-limit", "0", "--address-limit", "0"});
    const std::string recording = gameRecording(kSeed);
    const std::int64_t score = scoreOf(recording);
    auto withField = [](const char* field, json value) {
        // Captures by value, because the returned function runs long after the arguments of
        // `withField` are gone.
        return [field, value](BoardServer&, json body) {
            body[field] = value;
            return body.dump();
        };
    };
    auto withReplay = [](std::string replay) {
        return [replay](BoardServer&, json body) {
            body["replay"] = replay;
            return body.dump();
        };
    };
    const std::string header = headerOf(recording);
    // Two thirds of the recording, then back to the last line break, so it ends on a complete
    // line. Otherwise the refusal might be about a broken line and not about the game that has no
    // end.
    std::string cut = recording.substr(0, recording.size() * 2 / 3);
    cut = cut.substr(0, cut.rfind('\n') + 1);
    // Both events are well formed on their own, but frame 5 follows frame 10.
    const std::string other = header + "10 began 0 880 650\n5 ended 0 880 650\n";
    // The rows start from a valid body and spoil as little as possible, so that the status and
    // message can be put down to that one change.
    const std::vector<BadInput> cases = {
        {"an empty body", 400, "not a JSON object", [](BoardServer&, json) { return std::string(); }},
        {"a body that is not JSON", 415, "application/json", dumped, "text/plain"},
        {"broken JSON", 400, "not a JSON object", [](BoardServer&, json) { return std::string("{\"ticket\":"); }},
        {"2 MiB", 413, "1 MiB", [](BoardServer&, json body) {
             // 2 << 20 is 2,097,152 characters, twice the limit the message names.
             body["replay"] = std::string(2 << 20, '#');
             return body.dump();
         }},
        {"a gzip bomb", 415, "compressed", [](BoardServer&, json) { return gzipOfZeros(64 << 20); },
         "application/json", {{"Content-Encoding", "gzip"}}},
        {"an empty name", 400, "name", withField("name", "")},
        {"a name of 17 characters", 400, "name", withField("name", "abcdefghijklmnopq")},
        {"a name with a line break", 400, "name", withField("name", "Ada\nLovelace")},
        {"a name with a bidirectional override", 400, "name", withField("name", "Ada\u202e")},
        {"a name that is not UTF-8", 400, "JSON", [](BoardServer&, json body) {
             // The bad byte is put in after the JSON has been written out, because the library
             // refuses to serialise a string that is not UTF-8. It replaces the five characters of
             // "Ada" with its quotes, so this row depends on the default name in `scoreBody`.
             std::string text = body.dump();
             const auto at = text.find("\"Ada\"");
             return text.replace(at, 5, "\"A\xff\"");
         }},
        {"a short player key", 400, "player_key", withField("player_key", "short")},
        {"a score that is not a number", 400, "score", withField("score", "45")},
        {"a negative score", 400, "score", withField("score", -5)},
        {"no replay", 400, "replay", withField("replay", "")},
        {"other rules", 409, "update the game", withField("rules", "0000000000000000")},
        {"an unknown ticket", 404, "unknown ticket", withField("ticket", std::string(32, 'a'))},
        {"a malformed replay line", 422, "replay:", withReplay(header + "10 jumped 0 1 2\n")},
        {"frames out of order", 422, "replay:", withReplay(other)},
        {"no finished game", 422, "no finished game", withReplay(cut)},
        {"a recording of another seed", 422, "seed", [&](BoardServer& s, json body) {
             // The ticket is for 4243 while the recording was played on 4242.
             body["ticket"] = s.ticket(kSeed + 1);
             return body.dump();
         }},
        {"a score the re-play does not give", 422, "re-plays to", withField("score", score + 5)},
        {"more frames than time since the ticket", 422, "more frames", [&](BoardServer& s, json body) {
             // A ticket made to look 10 seconds old: too little time has passed for the number of
             // frames the recording holds.
             body["ticket"] = s.ticket(kSeed, 10);
             return body.dump();
         }},
        {"an expired ticket", 410, "expired", [&](BoardServer& s, json body) {
             // 25 hours old, which is past the ticket's life. The age also rules out a refusal for
             // too many frames.
             body["ticket"] = s.ticket(kSeed, 25 * 3600);
             return body.dump();
         }},
        {"a used ticket", 409, "already used", [&](BoardServer& s, json body) {
             body["ticket"] = s.ticket(kSeed);
             // The wrong score makes the first submission fail, so it spends the ticket without
             // storing a best and the empty list checked at the end still holds. The second must
             // get 409 and not 422, which shows the ticket is looked at before the re-play.
             body["score"] = score + 5;
             (void)submit(s, body);  // refused, yet the ticket is spent
             return body.dump();
         }},
    };
    for (const BadInput& bad : cases) {
        SCOPED_TRACE(bad.what);
        // A ticket works once, so every row gets a new one, even those that put another in its
        // place.
        const std::string body = bad.body(server, scoreBody(server.ticket(kSeed), recording, score));
        // A post may be answered with 202 before the game has been re-played; `judged` turns such
        // an answer into the verdict.
        const Answer answer =
            judged(server, answerOf(server.client()->Post("/v1/scores", bad.headers, body, bad.contentType.c_str())));
        EXPECT_EQ(answer.status, bad.status) << answer.body.dump();
        // Stops here for anything else, because `value` on the next line throws when the answer is
        // not an object.
        ASSERT_TRUE(answer.body.is_object()) << "every error is JSON";
        EXPECT_NE(answer.body.value("error", "").find(bad.says), std::string::npos) << answer.body.dump();
    }
    EXPECT_EQ(get(server, "/v1/top").body.at("top").size(), 0u);
    EXPECT_EQ(server.store().tally().bests, 0);
}

TEST(BOARD_SUITE, ATamperedRecordingIsRefusedAndNothingIsStored) {
    BoardServer server;
    // The built-in player reacting at once shoots as a robber comes; its first shot a
    // frame earlier hits empty cover, so the game re-plays to another score.
    const std::string recording = gameRecording(kSeed, 0);
    const std::int64_t score = scoreOf(recording);
    const std::string moved = withEventMoved(recording, 0, -1);
    // Re-plays the moved recording locally first. If the shifted touch gave the same score, the
    // server would be right to accept it and the test would prove nothing.
    ASSERT_NE(verifyLocally(moved).at("games").at(0).at("score"), score) << "the fixture's move changes nothing";

    // Two ways to cheat: the touches changed under the old score, and the score raised over the
    // true touches. Each has its own ticket, so the second cannot fail for a spent one.
    for (const auto& [what, body] : {std::pair{"a touch moved by a frame", scoreBody(server.ticket(kSeed), moved, score)},
                                     std::pair{"the score claimed 5 higher",
                                               scoreBody(server.ticket(kSeed), recording, score + 5)}}) {
        SCOPED_TRACE(what);
        const Answer answer = submit(server, body);
        EXPECT_EQ(answer.status, 422) << answer.body.dump();
        EXPECT_EQ(answer.body.value("status", ""), "refused");
        // A refused submission can have an id, but no recording may be served under it. Without an
        // id the lookup falls back to 0, which must be unknown as well.
        EXPECT_EQ(get(server, "/v1/replays/" + std::to_string(answer.body.value("id", 0))).status, 404);
    }
    EXPECT_EQ(get(server, "/v1/top").body.at("top").size(), 0u);
    // With nobody on the board a score is first of none.
    EXPECT_EQ(get(server, "/v1/rank?score=0").body, (json{{"rank", 1}, {"of", 0}}));
    expectCountsAddUp(server);
}

TEST(BOARD_SUITE, SixteenClientsAtOnceAreAllJudgedAndTheSameTicketTwiceAtOnceOnlyOnce) {
    // Four workers for sixteen submissions, so that some run side by side and others have to wait.
    BoardServer server({"--workers", "4"});
    std::vector<std::future<std::string>> made;
    // `std::async` calls through a function pointer, where default arguments do not apply, so the
    // second argument is written out. Seeds run from 100 to 115.
    for (std::uint32_t i = 0; i < 16; ++i) made.push_back(std::async(std::launch::async, gameRecording, 100 + i, 1000));
    std::vector<std::string> recordings;
    for (auto& recording : made) recordings.push_back(recording.get());

    std::vector<std::future<Answer>> answers;
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Each client has its own key and so its own best; with a shared key the sixteen games
        // would collapse into one entry.
        const json body = scoreBody(server.ticket(100 + i), recordings[i], scoreOf(recordings[i]),
                                    "p" + std::to_string(i), "player-key-" + std::to_string(1000000 + i));
        // The body is copied because it ends with the loop's pass, while the server is shared. The
        // futures are declared after the server and so are destroyed first, each waiting for its
        // thread, so no request outlives the server.
        answers.push_back(std::async(std::launch::async, [&server, body] { return postJson(server, "/v1/scores", body); }));
    }
    for (auto& answer : answers) {
        const Answer got = answer.get();
        // 202 means accepted for judging but not finished yet, which is expected with more games
        // than workers.
        EXPECT_TRUE(got.status == 200 || got.status == 202) << got.body.dump();
    }
    ASSERT_TRUE(eventually([&] { return server.store().tally().bests == 16; })) << "not every game was judged";
    expectCountsAddUp(server);
    EXPECT_EQ(get(server, "/v1/top?limit=100").body.at("top").size(), 16u);
    EXPECT_EQ(get(server, "/v1/rank?score=0").body.at("of"), 16);

    const std::string ticket = server.ticket(kSeed);
    const std::string recording = gameRecording(kSeed);
    std::vector<std::future<Answer>> twice;
    for (int i = 0; i < 2; ++i) {
        // Two different player keys on one ticket, so the refusal of one can come from the ticket
        // and not from the player.
        const json body = scoreBody(ticket, recording, scoreOf(recording), "twice", "player-key-twice-" + std::to_string(i));
        twice.push_back(std::async(std::launch::async, [&server, body] { return postJson(server, "/v1/scores", body); }));
    }
    // Either request may win, so the statuses are sorted before comparing: one 200, one 409.
    std::vector<int> statuses = {judged(server, twice[0].get()).status, judged(server, twice[1].get()).status};
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{200, 409}));
    expectCountsAddUp(server);
    // The sixteen from before plus the one winner of the pair.
    EXPECT_EQ(server.store().tally().bests, 17);
}

TEST(BOARD_SUITE, AnEndlessRecordingHitsItsLimitWhileTheServerAnswersOthers) {
    // A finger held on the cop for nearly the longest game a recording may hold; its
    // re-play takes far longer than the limit this server is given, and a real game's far
    // less. The sanitizer build runs both several times slower, so its limit is longer.
#if defined(__SANITIZE_ADDRESS__)
    const char* const wallLimitMs = "1000";
#else
    const char* const wallLimitMs = "100";
#endif
    // A single worker makes the test strict: while it is busy with the long re-play, other
    // requests must be answered without it, and the last submission can be judged only if the
    // limit set it free again.
    BoardServer server({"--verify-wall-ms", wallLimitMs, "--workers", "1"});
    const std::string recording = gameRecording(kSeed);
    const std::string header = headerOf(recording);
    // Two events are enough, since the frames between them are what costs time. 9,900,000 frames
    // at 60 a second are 165,000 s, almost 46 hours of play.
    const std::string endless = header + "1 began 0 512 384\n9900000 ended 0 512 384\n";
    // The ticket must be old enough for that many frames: 48 hours are 172,800 s, or 10,368,000
    // frames. That age is past the normal life of a ticket, so the third argument gives it 72
    // hours; otherwise the refusal would be for expiry and not for the limit.
    const std::string ticket = server.ticket(kSeed, 48 * 3600, 72 * 3600);

    // Written by the thread that waits for the verdict and read by the test's own, hence atomic.
    std::atomic<bool> answered{false};
    // Captures locals by reference. The future is declared after them and its destructor waits for
    // the thread, so they stay alive even when an assertion below leaves the test early.
    auto slow = std::async(std::launch::async, [&] {
        Answer answer = judged(server, postJson(server, "/v1/scores", scoreBody(ticket, endless, 5)));
        answered = true;
        return answer;
    });
    // On a fresh server the first submission has id 1. Waiting for "running" makes sure the
    // requests that follow really meet a busy worker and not one that has yet to start.
    ASSERT_TRUE(eventually([&] { return get(server, "/v1/submissions/1").body.value("status", "") == "running"; }));
    EXPECT_EQ(get(server, "/v1/top").status, 200);
    EXPECT_EQ(postJson(server, "/v1/tickets", json::object()).status, 201);
    // Has to come after the other requests: if the slow answer were already in, they would prove
    // nothing about being served meanwhile.
    EXPECT_FALSE(answered) << "the other requests were answered only after the slow one";

    const Answer verdict = slow.get();
    EXPECT_EQ(verdict.status, 422) << verdict.body.dump();
    EXPECT_NE(verdict.body.value("error", "").find("limit"), std::string::npos) << verdict.body.dump();
    // The next one is judged as ever.
    const Answer next = submit(server, scoreBody(server.ticket(kSeed), recording, scoreOf(recording)));
    EXPECT_EQ(next.status, 200) << next.body.dump();
}

// Two servers keep the limits apart: the first is run into its limit per address with tickets,
// which name no player, the second into its limit per player key.
TEST(BOARD_SUITE, RateLimitsPerAddressAndPerPlayerKeyAnswer429WithRetryAfter) {
    BoardServer server({"--address-limit", "3", "--player-limit", "1"});
    // Three tickets use up the allowance of 3, so the fourth request must be refused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(postJson(server, "/v1/tickets", json::object()).status, 201);
    const Answer limited = postJson(server, "/v1/tickets", json::object());
    EXPECT_EQ(limited.status, 429);
    EXPECT_GE(std::stoi(limited.headers.find("Retry-After")->second), 1);

    BoardServer players({"--player-limit", "1"});
    const std::string recording = gameRecording(kSeed);
    // The ticket is unknown, so the answer is 404, but the attempt still counts for the key: the
    // same body again gets 429.
    EXPECT_EQ(postJson(players, "/v1/scores", scoreBody(std::string(32, 'a'), recording, 5)).status, 404);
    EXPECT_EQ(postJson(players, "/v1/scores", scoreBody(std::string(32, 'a'), recording, 5)).status, 429);
    // The same address with another key gets 404 again, so the count belongs to the key.
    EXPECT_EQ(postJson(players, "/v1/scores", scoreBody(std::string(32, 'a'), recording, 5, "Ada", "another-key-0123456")).status,
              404);
}

TEST(BOARD_SUITE, CorsAnswersTheAllowedOriginsOnly) {
    BoardServer server({"--allow-origin", "https://play.example"});
    auto client = server.client();
    // Browsers send this request before a cross-origin POST of JSON and hold the POST back unless
    // the answer allows it.
    const auto preflight = client->Options("/v1/scores", {{"Origin", "https://play.example"},
                                                           {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    const auto allowed = client->Get("/v1/top", {{"Origin", "https://play.example"}});
    ASSERT_TRUE(allowed);
    // Page scripts can read only a few response headers across origins unless the server names
    // more, so these two have to be listed.
    EXPECT_EQ(allowed->get_header_value("Access-Control-Expose-Headers"), "Retry-After, Location");
    const auto other = client->Get("/v1/top", {{"Origin", "https://elsewhere.example"}});
    ASSERT_TRUE(other);
    // The request itself is still answered. It is the missing header that makes a browser withhold
    // the answer from the page.
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
}

TEST(BOARD_SUITE, QueriesRefuseWhatTheyCannotAnswer) {
    BoardServer server;
    // The limit is wrong just above its top (100 is accepted elsewhere), at zero and as text; the
    // score is wrong when absent and when negative.
    for (const char* path : {"/v1/top?limit=101", "/v1/top?limit=0", "/v1/top?limit=x", "/v1/rank", "/v1/rank?score=-1"}) {
        SCOPED_TRACE(path);
        const Answer answer = get(server, path);
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(answer.body.contains("error"));
    }
    // Nothing has been submitted to this server, so id 1 does not exist yet, neither as a
    // recording nor as a submission.
    for (const char* path : {"/v1/replays/1", "/v1/submissions/1", "/v1/nothing"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(get(server, path).status, 404);
    }
}

}  // namespace

namespace {

/// Why the page cannot be checked in a browser here, or "" when it can.
std::string browserMissing() {
    // Read as one directory, not as a list of paths. An unset variable gives a null pointer and
    // must be caught before a path is built from it.
    const char* modules = std::getenv("NODE_PATH");
    if (!modules || !std::filesystem::exists(std::filesystem::path(modules) / "playwright-core"))
        return "NODE_PATH holds no playwright-core (scripts/test installs it with Chromium)";
    if (std::system("command -v node >/dev/null 2>&1") != 0) return "no node on PATH";
    return "";
}

// With the game's page named, each score links to its watch view there, which fetches the
// recording from this board as the reader reached it; the address is escaped in the page.
TEST(PAGE_SUITE, WithAGameUrlEachScoreLinksToItsWatchViewThere) {
    // The address already has a query, so the replay must be added with "&" and not with a second
    // "?", and the existing part must survive.
    BoardServer server({"--game-url", "https://game.example/play/?fit=stretch"});
    const std::string recording = gameRecording(300);
    const Answer answer =
        submit(server, scoreBody(server.ticket(300), recording, scoreOf(recording), "Ada"));
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    const std::string replay = get(server, "/v1/top").body["top"][0].at("replay");
    // The list gives the recording's path; what follows the last slash is its id.
    const std::string id = replay.substr(replay.rfind('/') + 1);
    // The board's address travels as the value of a query parameter, so its colon appears as %3A
    // and the slashes below as %2F.
    const std::string board = "127.0.0.1%3A" + std::to_string(server.port());

    const auto plain = server.client()->Get("/");
    ASSERT_TRUE(plain);
    // Two escapings are stacked: percent-encoding for the address inside the query, then HTML
    // escaping for the "&" that joins the parameters.
    EXPECT_NE(plain->body.find("<a href=\"https://game.example/play/?fit=stretch&amp;replay=http%3A%2F%2F" + board +
                               "%2Fv1%2Freplays%2F" + id + "\">watch</a>"),
              std::string::npos)
        << plain->body;
    // Behind a proxy that ends TLS the board itself sees plain HTTP. The forwarded header must
    // turn the scheme in the link to https, or an https game page could not fetch the recording.
    const auto proxied = server.client()->Get("/", {{"X-Forwarded-Proto", "https"}});
    ASSERT_TRUE(proxied);
    EXPECT_NE(proxied->body.find("&amp;replay=https%3A%2F%2F" + board + "%2Fv1%2Freplays%2F" + id + "\""),
              std::string::npos)
        << proxied->body;
}

TEST(PAGE_SUITE, ChromiumShowsTheTopInOrderOnAPhoneAndAMarkupNameAsText) {
    if (const std::string missing = browserMissing(); !missing.empty()) GTEST_SKIP() << missing;
    BoardServer server;
    std::vector<std::pair<std::string, std::int64_t>> played;
    // Two names carry markup. If the page did not escape them, the first would create an image
    // element and the third an italic one.
    const std::vector<std::string> names = {"<img src=x>", "Ada", "<i>Bo</i>"};
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const std::string recording = gameRecording(200 + i);
        const std::int64_t score = scoreOf(recording);
        const Answer answer = submit(server, scoreBody(server.ticket(200 + i), recording, score, names[i],
                                                       "page-player-key-" + std::to_string(i)));
        ASSERT_EQ(answer.status, 200) << answer.body.dump();
        played.emplace_back(names[i], score);
    }
    // The expected order is highest first, and a stable sort leaves equal scores in the order they
    // were submitted.
    std::stable_sort(played.begin(), played.end(), [](auto& a, auto& b) { return a.second > b.second; });

    // The single quotes keep the shell from splitting a source path that contains spaces.
    const std::string command = std::string("node '") + VANTRELL_SOURCE_DIR + "/tests/server/page_check.js' " +
                                "'http://127.0.0.1:" + std::to_string(server.port()) + "/'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
        // `pclose` gives the script's exit status; anything but 0 fails here with the script's
        // output as the message.
        ASSERT_EQ(::pclose(pipe), 0) << out;
    }
    // Told not to throw, the parser returns a discarded value for bad or empty input, and the next
    // check then fails with the raw output shown.
    const json seen = json::parse(out, nullptr, false);
    ASSERT_TRUE(seen.is_object()) << out;
    EXPECT_EQ(seen.at("status"), 200);
    ASSERT_EQ(seen.at("rows").size(), played.size()) << out;
    for (std::size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(played[i].first);
        // The columns used are the name at 1 and the score, as text, at 2.
        const json& row = seen["rows"][i];
        EXPECT_EQ(row.at(1), played[i].first) << "the name, as text";
        EXPECT_EQ(row.at(2), std::to_string(played[i].second));
        EXPECT_EQ(get(server, seen["links"][i].get<std::string>()).status, 200) << "its recording";
    }
    EXPECT_EQ(seen.at("namesWithElements"), 0) << "a name's markup made elements";
    EXPECT_TRUE(seen.at("console").empty()) << "no script ran: " << seen["console"].dump();
    EXPECT_TRUE(seen.at("fitsWidth")) << "the page is wider than a phone";
}

}  // namespace
