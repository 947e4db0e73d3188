/*
 * Takes tickets from a score board, lets each one seed a single game, and sends that game's score
 * and recording back for judging. Control runs wantTicket, seedToArm, gameStarted, gameEnded; from
 * there a game sits in the outbox until it is accepted, refused, expired or pushed out by newer
 * ones. Answers only land in an inbox, and pump() applies them and sends the next due request, so
 * nothing moves on unless pump() keeps being called. The outbox is written after every change to
 * its games or their submission numbers, which lets a later run carry on.
 */
#include "app/board/board_client.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

namespace board_client {

namespace {

using nlohmann::json;

// Two clocks for two uses: waits between requests run on the steady clock, which a change of the
// system time does not move, while ticket expiry is compared with the wall clock in whole seconds.
class SystemClock final : public Clock {
public:
    double steadySeconds() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    std::int64_t wallSeconds() const override {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

// Exact length and lower-case digits only: an upper-case "AB" fails for size 2, where "ab" passes.
bool isHex(const std::string& text, std::size_t size) {
    return text.size() == size && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

/// A whole number field of an object within [least, most], or nothing.
std::optional<std::int64_t> wholeField(const json& object, const char* name, std::int64_t least, std::int64_t most) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    // An unsigned number of 2^63 or more turns negative here, and as the callers pass 0 or 1 for
    // `least`, the range check below refuses it. A number written as 5.0 is a float in JSON and
    // was already refused above.
    const std::int64_t value = it->get<std::int64_t>();
    if (value < least || value > most) return std::nullopt;
    return value;
}

// A text field of an object, or nothing when it is missing or of another type. An empty string
// counts as present, so callers that need content must check for it.
std::optional<std::string> textField(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

/// The answer's body as a JSON object (null when it is not one).
json objectOf(const Answer& answer) {
    // With exceptions turned off, malformed text gives a discarded value instead of a throw; that
    // is no object either, so it ends up as null too.
    json body = json::parse(answer.body, nullptr, false);
    return body.is_object() ? body : json();
}

/// The server's own words on a refusal, cut short and kept to one line of plain text.
std::string reasonOf(const Answer& answer) {
    const json body = objectOf(answer);
    std::string reason = body.is_null() ? "" : textField(body, "error").value_or("");
    if (reason.empty()) reason = "status " + std::to_string(answer.status);
    if (reason.size() > 200) reason.resize(200);
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as
    // below 0x20 and be blanked.
    for (char& c : reason)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return reason;
}

// A saved score above this, 2^40, makes its game count as damaged when the outbox is loaded.
constexpr std::int64_t kMostScore = std::int64_t(1) << 40;
// Up to 2^53 a double holds every whole number exactly. The same bound serves for submission
// numbers, ranks and expiry times.
constexpr std::int64_t kMostId = std::int64_t(1) << 53;

}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

Client::Client(Transport& transport, OutboxStorage& outbox, Clock& clock, Identity identity, std::string rules, Log log,
               Limits limits, std::uint64_t jitterSeed)
    : transport_(transport),
      outbox_(outbox),
      clock_(clock),
      identity_(std::move(identity)),
      rules_(std::move(rules)),
      log_(std::move(log)),
      limits_(limits),
      jitter_(jitterSeed) {
    // Comes last because loading already uses the outbox, the clock, the limits and the log, and
    // may write the outbox back.
    load();
}

Client::~Client() = default;

// Can be called as often as one likes: it returns at once while an ask is under way, while the
// wait after a failed ask runs, or once the board was found to play other rules. A held ticket is
// replaced only near its end; with a margin of 60 seconds, one expiring at 1000 is kept while the
// wall clock is below 940.
void Client::wantTicket() {
    if (otherRules_ || ticketAsked_ || clock_.steadySeconds() < ticketDueAt_) return;
    if (held_ && clock_.wallSeconds() < held_->expiresAt - limits_.ticketMarginSeconds) return;
    held_.reset();
    heldArmed_ = false;
    ticketAsked_ = true;
    send(Kind::Ticket, "", {Request::Method::Post, "/v1/tickets", "{}"});
}

// Gives a ticket's seed out once. Further calls return nothing until another ticket is held, so
// one seed is not armed for two games.
std::optional<std::uint32_t> Client::seedToArm() {
    if (!held_ || heldArmed_) return std::nullopt;
    heldArmed_ = true;
    return held_->seed;
}

// The ticket is matched to the game by its seed. Clearing playing_ first keeps a game that never
// reached gameEnded from passing its ticket on to this one.
void Client::gameStarted(std::uint32_t seed) {
    playing_.reset();
    if (held_ && heldArmed_) {
        // A ticket plays one game: spent whether this is its game or not.
        if (held_->seed == seed) playing_ = held_;
        held_.reset();
        heldArmed_ = false;
    }
}

// The last game's verdict is forgotten before the ticket check, so after a game without a ticket
// standing() does not show the rank of an earlier one. Taking playing_ away means one ticket
// yields at most one outbox entry.
void Client::gameEnded(std::int64_t score, const std::string& recording) {
    lastVerdict_.reset();
    lastGame_.clear();
    if (!playing_) return;
    const Ticket ticket = *playing_;
    playing_.reset();
    if (recording.size() > limits_.recordingBytes) {
        log_("world board: a game's recording is over " + std::to_string(limits_.recordingBytes) +
             " bytes; it is not sent");
        return;
    }
    while (entries_.size() >= limits_.outboxGames) {
        log_("world board: the outbox is full; its oldest game is dropped");
        entries_.pop_front();
    }
    Entry entry;
    entry.ticket = ticket.id;
    entry.expiresAt = ticket.expiresAt;
    entry.score = score;
    entry.name = identity_.name;
    entry.replay = recording;
    entry.dueAt = clock_.steadySeconds();
    entries_.push_back(std::move(entry));
    lastGame_ = ticket.id;
    save();
}

// Counts requests under way and games the board is judging. A game that only waits for a retry
// does not count, since retryLater clears its judging mark.
bool Client::busy() const {
    return inFlight_ > 0 ||
           std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.judging; });
}

Standing Client::standing() const {
    Standing standing;
    if (lastGame_.empty()) return standing;
    if (lastVerdict_) {
        standing.kind = Standing::Kind::Ranked;
        standing.rank = lastVerdict_->first;
        standing.of = lastVerdict_->second;
        return standing;
    }
    // A game no longer in the outbox without a verdict, or one whose last try got status 0, leaves
    // the standing at its default.
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.ticket == lastGame_; });
    if (it != entries_.end() && !it->unreachable) standing.kind = Standing::Kind::Checking;
    return standing;
}

void Client::pump() {
    std::vector<Arrival> arrivals;
    {
        // The lock covers the swap alone, so the answers are handled without holding up a callback
        // that wants to add another.
        std::lock_guard lock(inbox_->mutex);
        arrivals.swap(inbox_->arrivals);
    }
    for (Arrival& arrival : arrivals) {
        --inFlight_;
        if (arrival.kind == Kind::Ticket) {
            onTicket(arrival.answer);
        } else if (Entry* entry = find(arrival.ticket)) {
            // Must be cleared before onSubmitted, which may erase the entry and leave the pointer
            // dangling. An answer for a game already dropped finds no entry and is ignored.
            entry->inFlight = false;
            onSubmitted(*entry, arrival.answer, arrival.kind == Kind::Poll);
        }
    }
    sendDue();
}

void Client::send(Kind kind, const std::string& ticket, Request request) {
    ++inFlight_;
    // The callback holds the inbox weakly and never touches the client itself, so an answer that
    // comes after the inbox is gone is simply discarded.
    std::weak_ptr<Inbox> inbox = inbox_;
    transport_.send(std::move(request), [inbox, kind, ticket](Answer answer) {
        if (const auto live = inbox.lock()) {
            std::lock_guard lock(live->mutex);
            live->arrivals.push_back({kind, ticket, std::move(answer)});
        }
    });
}

void Client::sendDue() {
    if (otherRules_) return;
    // One game at a time, oldest first: a server that is down is not asked once per game.
    if (std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.inFlight; })) return;
    // Tickets are collected first and dropped afterwards, because drop() erases from entries_ and
    // would break the loop over it. Games that the board is already judging expire in the same
    // way.
    std::vector<std::string> expired;
    for (const Entry& entry : entries_)
        if (clock_.wallSeconds() >= entry.expiresAt) expired.push_back(entry.ticket);
    for (const std::string& ticket : expired) drop(ticket, "its ticket expired before the board could take it");
    const double now = clock_.steadySeconds();
    for (Entry& entry : entries_) {
        // A game still waiting is passed over, so a later one that is due can go ahead of it.
        if (entry.dueAt > now) continue;
        entry.inFlight = true;
        // A submission number means the board has already taken the game, so it is asked for the
        // result instead of being sent the recording again.
        if (entry.submission > 0) {
            send(Kind::Poll, entry.ticket, {Request::Method::Get, "/v1/submissions/" + std::to_string(entry.submission), ""});
        } else {
            const json body{{"ticket", entry.ticket},   {"name", entry.name},   {"player_key", identity_.playerKey},
                            {"rules", rules_},          {"score", entry.score}, {"replay", entry.replay}};
            send(Kind::Submit, entry.ticket, {Request::Method::Post, "/v1/scores", body.dump()});
        }
        return;
    }
}

void Client::onTicket(const Answer& answer) {
    ticketAsked_ = false;
    if (answer.status == 201) {
        const json body = objectOf(answer);
        const auto id = body.is_null() ? std::nullopt : textField(body, "ticket");
        const auto seed = body.is_null() ? std::nullopt : wholeField(body, "seed", 0, 0xffffffffLL);
        const auto expires = body.is_null() ? std::nullopt : wholeField(body, "expires_at", 0, kMostId);
        const auto rules = body.is_null() ? std::nullopt : textField(body, "rules");
        if (id && isHex(*id, 32) && seed && expires && rules) {
            // Nothing in these methods clears otherRules_: from here on this client neither asks
            // for tickets nor sends games.
            if (*rules != rules_) {
                otherRules_ = true;
                log_("world board: the board plays other rules than this game; update the game to play on it");
                return;
            }
            ticketAttempts_ = 0;
            held_ = Ticket{*id, std::uint32_t(*seed), *expires};
            heldArmed_ = false;
            return;
        }
    }
    // No ticket this time: the next game is played as any other, and the next ask waits.
    ++ticketAttempts_;
    // A 201 answer with a missing or malformed field ends up here too and counts as a failed ask.
    double wait = jittered(limits_.firstTicketRetrySeconds, limits_.mostTicketRetrySeconds, ticketAttempts_);
    if (answer.status == 429 && answer.retryAfterSeconds > 0) wait = std::max(wait, double(answer.retryAfterSeconds));
    ticketDueAt_ = clock_.steadySeconds() + wait;
}

void Client::onSubmitted(Entry& entry, const Answer& answer, bool poll) {
    entry.unreachable = false;
    const json body = objectOf(answer);
    const std::string status = body.is_null() ? "" : textField(body, "status").value_or("");
    if (answer.status == 200 && status == "accepted") {
        const auto rank = wholeField(body, "rank", 1, kMostId);
        const auto of = wholeField(body, "of", 1, kMostId);
        if (entry.ticket == lastGame_ && rank && of && *rank <= *of) lastVerdict_ = std::make_pair(*rank, *of);
        const std::string ticket = entry.ticket;
        // `entry` refers to the element erased here and must not be used afterwards.
        entries_.erase(std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.ticket == ticket; }));
        save();
        return;
    }
    const bool checking = (answer.status == 202 && !poll) ||
                          (answer.status == 200 && poll && (status == "pending" || status == "running"));
    // A 202 is expected only for a sent game, and "pending" or "running" only for a poll; a 202 to
    // a poll goes to retryLater instead.
    if (checking) {
        if (!poll) {
            const auto id = body.is_null() ? std::nullopt : wholeField(body, "id", 1, kMostId);
            if (!id) return drop(entry.ticket, "the board's answer could not be read");
            entry.submission = *id;
            // Earlier failed sends no longer count, so the first poll waits firstPollSeconds.
            // Starting from 2 seconds, the waits are 2, 4, 8 and so on up to mostPollSeconds.
            // Saving the number makes a later run poll rather than submit again.
            entry.attempts = 0;
            save();
        }
        ++entry.attempts;
        entry.judging = true;
        entry.dueAt = clock_.steadySeconds() + std::min(limits_.mostPollSeconds,
                                                        limits_.firstPollSeconds * std::pow(2.0, entry.attempts - 1));
        return;
    }
    if (answer.status == 200) return drop(entry.ticket, "the board's answer could not be read");
    // Other 4xx answers are final. What remains, such as 429, a 5xx or status 0, is tried again
    // later.
    if (answer.status >= 400 && answer.status < 500 && answer.status != 429)
        return drop(entry.ticket, "the board refused it (" + reasonOf(answer) + ")");
    retryLater(entry, answer);
}

void Client::retryLater(Entry& entry, const Answer& answer) {
    ++entry.attempts;
    entry.judging = false;
    entry.unreachable = answer.status == 0;
    double wait = jittered(limits_.firstRetrySeconds, limits_.mostRetrySeconds, entry.attempts);
    // The server's wait can only lengthen ours: with 8 seconds of our own, an asked 30 gives 30
    // and an asked 5 leaves 8.
    if (answer.status == 429 && answer.retryAfterSeconds > 0) wait = std::max(wait, double(answer.retryAfterSeconds));
    entry.dueAt = clock_.steadySeconds() + wait;
}

// The pointer leads into entries_, so do not keep it across a call that may remove a game.
Client::Entry* Client::find(const std::string& ticket) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.ticket == ticket; });
    return it == entries_.end() ? nullptr : &*it;
}

void Client::drop(const std::string& ticket, const std::string& why) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.ticket == ticket; });
    if (it == entries_.end()) return;
    log_("world board: a game of score " + std::to_string(it->score) + " is not sent again: " + why);
    // `ticket` may be a reference into this very entry, as it is when onSubmitted calls, so it
    // must not be read after the erase.
    entries_.erase(it);
    save();
}

// `attempts` starts at 1. With a base of 5 and a most of 300, attempt 3 gives 20 and attempt 7
// gives 320, cut to 300, so the wait falls between 150 and 300. Capping attempts at 40 keeps the
// power small however long the failures go on.
double Client::jittered(double base, double most, int attempts) {
    const double full = std::min(most, base * std::pow(2.0, std::min(attempts, 40) - 1));
    // Between half and all of the wait: many games that failed together do not come back together.
    return full * std::uniform_real_distribution<double>(0.5, 1.0)(jitter_);
}

// Due times and attempt counts are left out: steady-clock times mean nothing in another run, and
// load() makes each game due at once.
std::string Client::outboxBytes() const {
    json games = json::array();
    for (const Entry& entry : entries_) {
        json game{{"ticket", entry.ticket}, {"expires_at", entry.expiresAt}, {"score", entry.score},
                  {"name", entry.name},     {"replay", entry.replay}};
        if (entry.submission > 0) game["submission"] = entry.submission;
        games.push_back(std::move(game));
    }
    return json{{"games", games}}.dump() + '\n';
}

void Client::save() {
    if (outbox_.write(outboxBytes())) {
        saveFailed_ = false;
        return;
    }
    // Logged once per run of failures; a write that succeeds arms the message again. The games
    // stay in memory and are still sent.
    if (!saveFailed_) log_("world board: the outbox cannot be written; its games are kept for this run only");
    saveFailed_ = true;
}

// No outbox to read is a normal start, while an unreadable one is overwritten with an empty list.
// Damage within a single game costs only that game.
void Client::load() {
    const std::optional<std::string> bytes = outbox_.read();
    if (!bytes) return;
    const json file = json::parse(*bytes, nullptr, false);
    const auto games = file.is_object() ? file.find("games") : file.end();
    if (!file.is_object() || games == file.end() || !games->is_array()) {
        log_("world board: the outbox is damaged; it starts empty");
        save();
        return;
    }
    std::size_t bad = 0;
    for (const json& game : *games) {
        Entry entry;
        const auto ticket = game.is_object() ? textField(game, "ticket") : std::nullopt;
        const auto expires = game.is_object() ? wholeField(game, "expires_at", 0, kMostId) : std::nullopt;
        const auto score = game.is_object() ? wholeField(game, "score", 0, kMostScore) : std::nullopt;
        const auto name = game.is_object() ? textField(game, "name") : std::nullopt;
        const auto replay = game.is_object() ? textField(game, "replay") : std::nullopt;
        const bool hasSubmission = game.is_object() && game.contains("submission");
        // A missing number means not yet submitted and becomes 0; one that is present but invalid,
        // 0 included, stays empty and marks the game as damaged.
        const auto submission = hasSubmission ? wholeField(game, "submission", 1, kMostId) : std::optional<std::int64_t>(0);
        // The order matters, as each value is tested before it is dereferenced. A repeated ticket
        // is refused because answers are matched to games by ticket alone. Once the outbox is full
        // the later games are refused, whereas gameEnded drops the oldest. Expired games pass and
        // are left to sendDue.
        if (!ticket || !isHex(*ticket, 32) || !expires || !score || !name || !validName(*name) || !replay ||
            replay->empty() || replay->size() > limits_.recordingBytes || !submission || find(*ticket) ||
            entries_.size() >= limits_.outboxGames) {
            ++bad;
            continue;
        }
        entry.ticket = *ticket;
        entry.expiresAt = *expires;
        entry.score = *score;
        entry.name = *name;
        entry.replay = *replay;
        entry.submission = *submission;
        entry.dueAt = clock_.steadySeconds();
        entries_.push_back(std::move(entry));
    }
    if (bad > 0) {
        log_("world board: " + std::to_string(bad) + " damaged game(s) in the outbox are dropped");
        save();
    }
}

}  // namespace board_client
