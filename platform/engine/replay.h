#pragma once
// Replay files: text, one event a line, fields separated by blanks, '#' starts a
// comment line. A header comes before the first event, each of its lines at most once:
//   version <the game's version>
//   rules <the rules id the replay was recorded under>
//   size <width> <height>     the visible size in engine points
//   seed <N>                  a session: the seed of its random source
//   game-seed <N>             the first game's seed; without a seed line the replay
//                             is that one game, and starts in it
// then the events:
//   <frame> began|moved|ended|cancelled <touch id> <x> <y>
//   <frame> background
//   <frame> foreground
// x and y are engine points. Frames never decrease, and go up to kMaxReplayFrame;
// a frame holds at most kMaxReplayEventsPerFrame events. A file without a header (an
// older recording) is as good as one. A line is at most kMaxReplayLineBytes long.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/engine/touch.h"

namespace engine {

/// The last frame a replay line may name: 10,000,000 frames, over 46 hours at 60 frames
/// a second. A line beyond it is a bad line (a headless run plays every frame up to it).
inline constexpr long kMaxReplayFrame = 10'000'000;
/// The longest line a replay may hold (a real line holds some 40 bytes).
inline constexpr std::size_t kMaxReplayLineBytes = 4096;
/// The most events one frame may hold (ten fingers give a few dozen at most): an endless
/// stream of one frame's events is a bad line, not a frame that never ends.
inline constexpr long kMaxReplayEventsPerFrame = 1000;

struct ReplayEvent {
    long frame = 0;
    InputEvent event;
    friend bool operator==(const ReplayEvent& a, const ReplayEvent& b) {
        return a.frame == b.frame && a.event.kind == b.event.kind && a.event.id == b.event.id &&
               a.event.point == b.event.point;
    }
};

/// What a replay says of itself before its first event; every part may be missing.
struct ReplayHeader {
    std::string version;                    // empty: none
    std::string rules;                      // empty: none (an older recording)
    std::optional<Size> size;               // the visible size it was recorded on
    std::optional<std::uint32_t> seed;      // a session's seed
    std::optional<std::uint32_t> gameSeed;  // the first game's seed
    /// True for the replay of one game: a game seed and no session seed.
    bool oneGame() const { return gameSeed && !seed; }
    friend bool operator==(const ReplayHeader&, const ReplayHeader&) = default;
};

/// The longest version or rules id a header may name.
inline constexpr std::size_t kMaxReplayHeaderWord = 64;

struct ReplayParseResult {
    std::optional<std::uint32_t> seed;  // none: the file names no seed
    ReplayHeader header;
    std::vector<ReplayEvent> events;
    std::string error;  // "replay:LINE: what is wrong", empty on success
};

/// Reads replay text an event at a time, from memory or from a file read as a stream:
/// however long the file (or endless, as a device is), it holds one line at a time.
/// Blank lines and lines starting with '#' are skipped; CRLF line ends are accepted.
/// Reading stops at the first bad line, which error() then names ("replay:LINE: ...").
class ReplayReader {
public:
    /// Reads `text` (any bytes; touches no global state).
    static std::unique_ptr<ReplayReader> fromText(std::string text);
    /// Opens a file (a regular file, or a pipe to read as it comes); error() says when it cannot.
    static std::unique_ptr<ReplayReader> fromFile(const std::string& path);
    ~ReplayReader();
    ReplayReader(const ReplayReader&) = delete;
    ReplayReader& operator=(const ReplayReader&) = delete;

    /// The next event without taking it; null at the end of the text or after a bad line.
    const ReplayEvent* peek();
    /// Takes the event peek() showed.
    void pop() { havePending_ = false; }
    /// The seed line's number; known once the first event has been peeked at.
    std::optional<std::uint32_t> seed() const { return header_.seed; }
    /// The header; known once the first event has been peeked at (or the end reached).
    const ReplayHeader& header() const { return header_; }
    /// "replay:LINE: what is wrong" (or "replay: <why the file cannot be read>"), else empty.
    const std::string& error() const { return error_; }

private:
    ReplayReader() = default;
    bool nextLine(std::string_view& line);
    bool fill();

    int fd_ = -1;             // the file, or -1 for text in memory
    std::string buffer_;      // bytes read and not yet used
    std::size_t start_ = 0;   // where the unused bytes begin
    bool ended_ = false;      // no more bytes will come
    long lineNumber_ = 0;
    long previousFrame_ = 0;
    long eventsInFrame_ = 0;  // events read so far in previousFrame_
    bool sawEvent_ = false;
    bool havePending_ = false;
    ReplayEvent pending_;
    ReplayHeader header_;
    std::string error_;
};

/// Reads the whole of replay text into a list. Stops at the first bad line.
ReplayParseResult parseReplay(const std::string& text);
/// Reads the whole of a replay file into a list; an unreadable file is an error.
ReplayParseResult loadReplay(const std::string& path);
/// One replay line for an event, without newline; coordinates as formatCoordinate writes them.
std::string formatReplayLine(const ReplayEvent& event);
/// The seed line, without newline.
std::string formatReplaySeed(std::uint32_t seed);
/// The header's lines, each with its newline, in the order version, rules, size, seed, game-seed.
std::string formatReplayHeader(const ReplayHeader& header);

}  // namespace engine
