/*
 * Reads and writes recorded input as text, one event a line, with optional header lines before the
 * first event. The reader pulls bytes in chunks, cuts them into lines and hands each line that is
 * not blank or a comment to a line parser, which fills either the header or the pending event. The
 * frame of the last accepted event is carried from line to line, so order and the events per frame
 * can be checked. The first error is kept in the reader and stops it for good. The format
 * functions produce the same words the parser looks for.
 */
#include "platform/engine/replay.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/engine/files.h"
#include "platform/engine/float_text.h"

namespace engine {
namespace {

constexpr long kMaxFrame = kMaxReplayFrame;
constexpr std::size_t kReadChunk = 64 * 1024;

// The kinds a replay line can name; readKind searches this list, so a kind left out of it is
// refused as unknown.
constexpr InputEvent::Kind kKinds[] = {
    InputEvent::Kind::Began, InputEvent::Kind::Moved,      InputEvent::Kind::Ended,
    InputEvent::Kind::Cancelled, InputEvent::Kind::Background, InputEvent::Kind::Foreground,
};

// Touch kinds carry an id and a point, the other two only a frame. Parsing and formatting both ask
// here, which keeps their field counts in step.
bool isTouchKind(InputEvent::Kind kind) {
    return kind != InputEvent::Kind::Background && kind != InputEvent::Kind::Foreground;
}

constexpr std::string_view kSeedWord = "seed";
constexpr std::string_view kGameSeedWord = "game-seed";
constexpr std::string_view kVersionWord = "version";
constexpr std::string_view kRulesWord = "rules";
constexpr std::string_view kSizeWord = "size";
constexpr std::string_view kHeaderWords[] = {kVersionWord, kRulesWord, kSizeWord, kSeedWord, kGameSeedWord};
constexpr float kMaxSizeSide = 16384;

/// The header word a line's content starts with, or empty when it is an event line.
std::string_view headerWordOf(std::string_view content) {
    // The word must end at a blank or at the end of the line: "seed 7" is a header, while
    // "seedling 7" goes on to the event parser and fails there as a bad frame number.
    for (std::string_view word : kHeaderWords)
        if (content.starts_with(word) && (content.size() == word.size() || content[word.size()] == ' ' ||
                                          content[word.size()] == '\t'))
            return word;
    return {};
}

/// A version or rules id: letters, digits and . _ + -, not too long.
bool isHeaderWord(std::string_view word) {
    if (word.empty() || word.size() > kMaxReplayHeaderWord) return false;
    for (char c : word) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!plain && c != '.' && c != '_' && c != '+' && c != '-') return false;
    }
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Runs of blanks count as one separator, so "12  began" gives "12" and "began". The fields are
// views into `line` and must not outlive its text.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // Trailing blanks leave i equal to start at the end of the line; without this test they
        // would add an empty field.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Everything a valid line holds is printable ASCII; anything else is not a replay file.
bool isText(std::string_view line) {
    for (char c : line) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and let them slip
        // past the upper bound.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte >= 0x7f) return false;
    }
    return true;
}

// A field quoted in a message, cut short so that garbage cannot flood the message.
std::string quoted(std::string_view field) {
    constexpr std::size_t kShown = 24;
    std::string text = "'";
    text += field.substr(0, kShown);
    if (field.size() > kShown) text += "...";
    return text + "'";
}

/// Reads a whole decimal number with an optional leading minus; false when it is not one.
/// `tooLarge` is set when the digits are right but do not fit.
template <class Int>
bool readInteger(std::string_view field, Int& value, bool& tooLarge) {
    tooLarge = false;
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, value);
    // from_chars moves ptr past all the digits even when they do not fit, so ptr == end tells a
    // number that is too large from one with garbage behind it. `value` is left untouched then, so
    // callers must look at `tooLarge` before using it.
    if (ec == std::errc::result_out_of_range && ptr == end) {
        tooLarge = true;
        return true;
    }
    return ec == std::errc() && ptr == end;
}

// Checks one line against the format. A parser lives for a single line: it holds that line's
// number for messages and the last accepted frame for the order check. Its methods return false
// after storing a message, and the output may be partly filled by then.
class LineParser {
public:
    LineParser(long lineNumber, long previousFrame) : line_(lineNumber), previous_(previousFrame) {}

    /// Parses one non-comment line; on failure `error()` says why.
    bool parse(std::string_view text, ReplayEvent& out) {
        // Tested first, so the fields quoted in later messages hold printable characters only.
        if (!isText(text)) return fail("unreadable bytes (this is not a replay text line)");
        const auto fields = splitFields(text);
        // There is a first field because peek skips blank lines before it calls this.
        if (!readFrame(fields[0], out.frame)) return false;
        if (fields.size() < 2) return fail("missing event after the frame number");
        if (!readKind(fields[1], out.event.kind)) return false;

        // Counts the frame and the verb too: "12 background" has 2 fields, a touch line has 5 with
        // its id, x and y.
        const std::size_t expected = isTouchKind(out.event.kind) ? 5 : 2;
        const std::string verb(fields[1]);
        // Only a touch kind can fail here, since two fields are already known to be present; that
        // is why the message names the touch fields.
        if (fields.size() < expected) return fail("missing field: '" + verb + "' needs <touch id> <x> <y>");
        if (fields.size() > expected) return fail("extra field " + quoted(fields[expected]) + " after '" + verb + "'");
        if (!isTouchKind(out.event.kind)) return true;
        return readTouchId(fields[2], out.event.id) && readCoordinate("x", fields[3], out.event.point.x) &&
               readCoordinate("y", fields[4], out.event.point.y);
    }
    /// Parses a header line (its first field is a header word); `eventsBefore` says whether an event came first.
    bool parseHeader(std::string_view text, bool eventsBefore, ReplayHeader& header) {
        if (!isText(text)) return fail("unreadable bytes (this is not a replay text line)");
        const auto fields = splitFields(text);
        const std::string word(fields[0]);
        // Counts the word itself: size takes a width and a height, the other headers one value.
        const std::size_t expected = word == kSizeWord ? 3 : 2;
        if (fields.size() < expected)
            return fail("missing " + std::string(word == kSizeWord ? "<width> <height>" : "value") + " after '" + word +
                        "'");
        if (fields.size() > expected) return fail("extra field " + quoted(fields[expected]) + " after '" + word + "'");
        if (eventsBefore) return fail("the '" + word + "' line comes after an event (it belongs before the first)");
        if (word == kSeedWord || word == kGameSeedWord) {
            // Both seeds are optionals, so a seed of 0 still counts as given and a second line is
            // refused.
            auto& slot = word == kSeedWord ? header.seed : header.gameSeed;
            if (slot) return fail("a second " + word + " line (a replay has one)");
            std::uint32_t value = 0;
            bool tooLarge = false;
            if (!readInteger(fields[1], value, tooLarge) || tooLarge || fields[1].front() == '-')
                return fail(word + " " + quoted(fields[1]) + " is not a whole number 0..4294967295");
            slot = value;
            return true;
        }
        if (word == kSizeWord) {
            if (header.size) return fail("a second size line (a replay has one)");
            // Filled aside and stored only when both sides are good, so a bad height does not
            // leave a half-read size in the header.
            Size size;
            if (!readSide("width", fields[1], size.width) || !readSide("height", fields[2], size.height)) return false;
            header.size = size;
            return true;
        }
        std::string& slot = word == kVersionWord ? header.version : header.rules;
        // An empty string means not given yet. That works because isHeaderWord refuses an empty
        // word, so a stored value is not empty.
        if (!slot.empty()) return fail("a second " + word + " line (a replay has one)");
        if (!isHeaderWord(fields[1]))
            return fail(word + " " + quoted(fields[1]) + " is not a word of letters, digits and . _ + - (at most " +
                        std::to_string(kMaxReplayHeaderWord) + ")");
        slot = std::string(fields[1]);
        return true;
    }
    const std::string& error() const { return error_; }

private:
    // Returns false so that a check can store its message and leave in one statement.
    bool fail(const std::string& what) {
        error_ = "replay:" + std::to_string(line_) + ": " + what;
        return false;
    }

    bool readFrame(std::string_view field, long& frame) {
        bool tooLarge = false;
        if (!readInteger(field, frame, tooLarge)) return fail("frame " + quoted(field) + " is not a whole number");
        // Comes before the size check, so a huge negative number is reported as negative. It also
        // refuses "-0", which parses as 0.
        if (field.front() == '-') return fail("frame " + quoted(field) + " is negative");
        if (tooLarge || frame > kMaxFrame)
            return fail("frame " + quoted(field) + " is too large (at most " + std::to_string(kMaxFrame) + ")");
        // Equal frames are allowed, as one frame can hold several events: 5, 5, 6 passes, while 5,
        // 4 fails.
        if (frame < previous_)
            return fail("frame " + std::to_string(frame) + " comes after frame " + std::to_string(previous_) +
                        " (frames never decrease)");
        return true;
    }

    bool readKind(std::string_view field, InputEvent::Kind& kind) {
        for (InputEvent::Kind candidate : kKinds) {
            // Compares with the names formatReplayLine writes, so a written kind reads back as the
            // same kind.
            if (field == kindName(candidate)) {
                kind = candidate;
                return true;
            }
        }
        return fail("unknown event " + quoted(field) +
                    " (expected began, moved, ended, cancelled, background or foreground)");
    }

    bool readTouchId(std::string_view field, int& id) {
        bool tooLarge = false;
        if (!readInteger(field, id, tooLarge)) return fail("touch id " + quoted(field) + " is not a whole number");
        if (field.front() == '-') return fail("touch id " + quoted(field) + " is negative");
        if (tooLarge) return fail("touch id " + quoted(field) + " is too large");
        return true;
    }

    bool readSide(const char* side, std::string_view field, float& value) {
        if (!readCoordinate(side, field, value)) return false;
        // The range is above 0 up to and including 16384; zero passes readCoordinate and is caught
        // here.
        if (!(value > 0) || value > kMaxSizeSide)
            return fail(std::string(side) + " " + quoted(field) + " is not a size 0.." +
                        std::to_string(int(kMaxSizeSide)));
        return true;
    }

    bool readCoordinate(const char* axis, std::string_view field, float& value) {
        const char* end = field.data() + field.size();
        auto [ptr, ec] = floatFromChars(field.data(), end, value);
        // An out-of-range result is let through here when the whole field was used, so that the
        // next check can report it as not finite instead of not a number.
        if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
            return fail(std::string(axis) + " " + quoted(field) + " is not a number");
        if (ec == std::errc::result_out_of_range || !std::isfinite(value))
            return fail(std::string(axis) + " " + quoted(field) + " is not a finite number");
        return true;
    }

    long line_;
    long previous_;
    std::string error_;
};

}  // namespace

// The whole text is in the buffer from the start, so `ended_` is set and fill never tries to read
// a file.
std::unique_ptr<ReplayReader> ReplayReader::fromText(std::string text) {
    std::unique_ptr<ReplayReader> reader(new ReplayReader());
    reader->buffer_ = std::move(text);
    reader->ended_ = true;
    return reader;
}

// Returns a reader even when the file cannot be opened. The reason is then in its error, and peek
// gives null at once.
std::unique_ptr<ReplayReader> ReplayReader::fromFile(const std::string& path) {
    std::unique_ptr<ReplayReader> reader(new ReplayReader());
    // Stays set unless the open succeeds, so a reader without a file cannot get as far as reading
    // from one.
    reader->ended_ = true;
    mode_t mode = 0;
    // The mode is asked for first so that a folder gets its own message; modeOf returns the error
    // number itself, while the open below leaves it in errno.
    if (const int error = files::modeOf(path, mode); error != 0) {
        reader->error_ = "replay: cannot open " + path + " (" + std::strerror(error) + ")";
    } else if (S_ISDIR(mode)) {
        reader->error_ = "replay: " + path + " is a folder, not a replay file";
    } else if ((reader->fd_ = files::openForReading(path)) < 0) {
        reader->error_ = "replay: cannot open " + path + " (" + std::strerror(errno) + ")";
    } else {
        reader->ended_ = false;
    }
    return reader;
}

ReplayReader::~ReplayReader() {
    // After a failed open the descriptor is negative and there is nothing to close.
    if (fd_ >= 0) files::closeFile(fd_);
}

// Reads the next chunk of the file behind the unused bytes; false at its end or on an error.
bool ReplayReader::fill() {
    if (ended_) return false;
    // Drops the lines already handed out, so the buffer holds no more than the unfinished line and
    // one chunk. This moves the text, which makes views from earlier lines invalid.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kReadChunk);
    const long long got = files::readSome(fd_, buffer_.data() + had, kReadChunk);
    // Trims the buffer to what arrived: with 10 bytes kept and 100 read it ends at 110. A failed
    // read counts as 0 and leaves the kept bytes as they were.
    buffer_.resize(had + static_cast<std::size_t>(std::max<long long>(got, 0)));
    // The line being read has not been counted yet, hence the + 1.
    if (got < 0) error_ = "replay:" + std::to_string(lineNumber_ + 1) + ": cannot read (" + std::strerror(errno) + ")";
    if (got <= 0) ended_ = true;
    return got > 0;
}

// The next line without its end; false at the end of the text or when a line is too long.
bool ReplayReader::nextLine(std::string_view& line) {
    std::size_t newline;
    for (;;) {
        // Searches again from start_ after each fill, because fill moves the unused bytes to the
        // front.
        newline = buffer_.find('\n', start_);
        const std::size_t length = (newline == std::string::npos ? buffer_.size() : newline) - start_;
        // Checked before more is read, so a file without newlines is given up soon after the limit
        // instead of being loaded whole.
        if (length > kMaxReplayLineBytes) {
            error_ = "replay:" + std::to_string(lineNumber_ + 1) + ": the line is longer than " +
                     std::to_string(kMaxReplayLineBytes) + " bytes (this is not a replay file)";
            return false;
        }
        if (newline != std::string::npos || !fill()) break;
    }
    // After a read error the bytes left over are not taken as a last line, since they may be cut
    // short.
    if (!error_.empty() || start_ >= buffer_.size()) return false;
    // A last line without a newline still counts and runs to the end of the buffer.
    const std::size_t end = newline == std::string::npos ? buffer_.size() : newline;
    line = std::string_view(buffer_).substr(start_, end - start_);
    start_ = newline == std::string::npos ? buffer_.size() : newline + 1;
    ++lineNumber_;
    // Left in place, the mark would hide a leading '#' or header word and fail the text check.
    if (lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // a byte-order mark some editors add
    if (line.ends_with('\r')) line.remove_suffix(1);
    return true;
}

// Gives the next event without consuming it: the same one comes back while `havePending_` is set.
// Null means the end of the text or an error, which error() tells apart. Header lines met on the
// way are stored as a side effect.
const ReplayEvent* ReplayReader::peek() {
    if (havePending_) return &pending_;
    std::string_view line;
    while (error_.empty() && nextLine(line)) {
        std::size_t first = 0;
        while (first < line.size() && isBlank(line[first])) ++first;
        // Comments are skipped before the text check, so they may hold bytes that are not ASCII.
        if (first == line.size() || line[first] == '#') continue;

        LineParser parser(lineNumber_, previousFrame_);
        if (!headerWordOf(line.substr(first)).empty()) {
            if (!parser.parseHeader(line, sawEvent_, header_)) error_ = parser.error();
            // After a header error the loop condition ends the reading.
            continue;
        }
        // Starts from defaults so that a background or foreground event does not keep the id and
        // point of the event before it.
        pending_ = ReplayEvent{};
        if (!parser.parse(line, pending_)) {
            error_ = parser.error();
            break;
        }
        // Frames 5, 5, 6 count 1, 2, 1. As frames never decrease, comparing with the previous one
        // is enough to count a whole frame.
        eventsInFrame_ = sawEvent_ && pending_.frame == previousFrame_ ? eventsInFrame_ + 1 : 1;
        if (eventsInFrame_ > kMaxReplayEventsPerFrame) {
            error_ = "replay:" + std::to_string(lineNumber_) + ": more than " +
                     std::to_string(kMaxReplayEventsPerFrame) + " events in frame " + std::to_string(pending_.frame);
            break;
        }
        previousFrame_ = pending_.frame;
        sawEvent_ = true;
        havePending_ = true;
        return &pending_;
    }
    return nullptr;
}

namespace {

// Drains the reader, taking each event by copy because the next peek overwrites it. The pop is
// what lets the loop move on.
ReplayParseResult readAll(ReplayReader& reader) {
    ReplayParseResult result;
    while (const ReplayEvent* event = reader.peek()) {
        result.events.push_back(*event);
        reader.pop();
    }
    if (!reader.error().empty()) {
        // A fresh result, so a caller gets the error without the events read before it.
        ReplayParseResult failed;
        failed.error = reader.error();
        return failed;
    }
    // Taken after the loop, because header lines are parsed only while peek moves through the
    // text.
    result.seed = reader.seed();
    result.header = reader.header();
    return result;
}

}  // namespace

// The temporary reader lives until readAll has returned its own copy of everything.
ReplayParseResult parseReplay(const std::string& text) { return readAll(*ReplayReader::fromText(text)); }

ReplayParseResult loadReplay(const std::string& path) { return readAll(*ReplayReader::fromFile(path)); }

// Writes the fields in the order parse expects, without a newline; background and foreground stop
// after the kind.
std::string formatReplayLine(const ReplayEvent& event) {
    std::string line = std::to_string(event.frame) + ' ' + kindName(event.event.kind);
    if (isTouchKind(event.event.kind)) {
        line += ' ' + std::to_string(event.event.id) + ' ' + formatCoordinate(event.event.point.x) + ' ' +
                formatCoordinate(event.event.point.y);
    }
    return line;
}

std::string formatReplaySeed(std::uint32_t seed) { return std::string(kSeedWord) + ' ' + std::to_string(seed); }

// Each value present gets a line with its newline; missing ones are left out, as the reader takes
// no empty value. The text has to go before the first event, or the reader refuses it.
std::string formatReplayHeader(const ReplayHeader& header) {
    std::string text;
    if (!header.version.empty()) text += std::string(kVersionWord) + ' ' + header.version + '\n';
    if (!header.rules.empty()) text += std::string(kRulesWord) + ' ' + header.rules + '\n';
    if (header.size)
        text += std::string(kSizeWord) + ' ' + formatCoordinate(header.size->width) + ' ' +
                formatCoordinate(header.size->height) + '\n';
    if (header.seed) text += formatReplaySeed(*header.seed) + '\n';
    if (header.gameSeed) text += std::string(kGameSeedWord) + ' ' + std::to_string(*header.gameSeed) + '\n';
    return text;
}

}  // namespace engine
