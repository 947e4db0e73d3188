#include "platform/engine/replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/engine/float_text.h"

namespace engine {
namespace {

// Far beyond any real run (about 500 years at 60 frames a second), and safely inside long;
// where long has 32 bits (the browser build), the largest long: over a year.
constexpr long kMaxFrame =
    static_cast<long>(std::min<long long>(1'000'000'000'000LL, std::numeric_limits<long>::max()));

constexpr InputEvent::Kind kKinds[] = {
    InputEvent::Kind::Began, InputEvent::Kind::Moved,      InputEvent::Kind::Ended,
    InputEvent::Kind::Cancelled, InputEvent::Kind::Background, InputEvent::Kind::Foreground,
};

bool isTouchKind(InputEvent::Kind kind) {
    return kind != InputEvent::Kind::Background && kind != InputEvent::Kind::Foreground;
}

constexpr std::string_view kSeedWord = "seed";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Everything a valid line holds is printable ASCII; anything else is not a replay file.
bool isText(std::string_view line) {
    for (char c : line) {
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
    if (ec == std::errc::result_out_of_range && ptr == end) {
        tooLarge = true;
        return true;
    }
    return ec == std::errc() && ptr == end;
}

class LineParser {
public:
    LineParser(long lineNumber, long previousFrame) : line_(lineNumber), previous_(previousFrame) {}

    /// Parses one non-comment line; on failure `error()` says why.
    bool parse(std::string_view text, ReplayEvent& out) {
        if (!isText(text)) return fail("unreadable bytes (this is not a replay text line)");
        const auto fields = splitFields(text);
        if (!readFrame(fields[0], out.frame)) return false;
        if (fields.size() < 2) return fail("missing event after the frame number");
        if (!readKind(fields[1], out.event.kind)) return false;

        const std::size_t expected = isTouchKind(out.event.kind) ? 5 : 2;
        const std::string verb(fields[1]);
        if (fields.size() < expected) return fail("missing field: '" + verb + "' needs <touch id> <x> <y>");
        if (fields.size() > expected) return fail("extra field " + quoted(fields[expected]) + " after '" + verb + "'");
        if (!isTouchKind(out.event.kind)) return true;
        return readTouchId(fields[2], out.event.id) && readCoordinate("x", fields[3], out.event.point.x) &&
               readCoordinate("y", fields[4], out.event.point.y);
    }
    /// Parses a line that starts with the seed word; `eventsBefore` says whether an event came first.
    bool parseSeed(std::string_view text, bool eventsBefore, std::optional<std::uint32_t>& seed) {
        if (!isText(text)) return fail("unreadable bytes (this is not a replay text line)");
        const auto fields = splitFields(text);
        if (fields.size() < 2) return fail("missing number after 'seed'");
        if (fields.size() > 2) return fail("extra field " + quoted(fields[2]) + " after 'seed'");
        if (seed) return fail("a second seed line (a replay has one seed)");
        if (eventsBefore) return fail("the seed line comes after an event (it belongs before the first)");
        std::uint32_t value = 0;
        bool tooLarge = false;
        if (!readInteger(fields[1], value, tooLarge) || tooLarge || fields[1].front() == '-')
            return fail("seed " + quoted(fields[1]) + " is not a whole number 0..4294967295");
        seed = value;
        return true;
    }
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what) {
        error_ = "replay:" + std::to_string(line_) + ": " + what;
        return false;
    }

    bool readFrame(std::string_view field, long& frame) {
        bool tooLarge = false;
        if (!readInteger(field, frame, tooLarge)) return fail("frame " + quoted(field) + " is not a whole number");
        if (field.front() == '-') return fail("frame " + quoted(field) + " is negative");
        if (tooLarge || frame > kMaxFrame)
            return fail("frame " + quoted(field) + " is too large (at most " + std::to_string(kMaxFrame) + ")");
        if (frame < previous_)
            return fail("frame " + std::to_string(frame) + " comes after frame " + std::to_string(previous_) +
                        " (frames never decrease)");
        return true;
    }

    bool readKind(std::string_view field, InputEvent::Kind& kind) {
        for (InputEvent::Kind candidate : kKinds) {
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

    bool readCoordinate(const char* axis, std::string_view field, float& value) {
        const char* end = field.data() + field.size();
        auto [ptr, ec] = floatFromChars(field.data(), end, value);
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

ReplayParseResult parseReplay(const std::string& text) {
    ReplayParseResult result;
    std::string_view rest = text;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);  // a byte-order mark some editors add
    long lineNumber = 0;
    long previousFrame = 0;
    while (!rest.empty()) {
        ++lineNumber;
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);

        std::size_t first = 0;
        while (first < line.size() && isBlank(line[first])) ++first;
        if (first == line.size() || line[first] == '#') continue;

        LineParser parser(lineNumber, previousFrame);
        const std::string_view content = line.substr(first);
        if (content.starts_with(kSeedWord) &&
            (content.size() == kSeedWord.size() || isBlank(content[kSeedWord.size()]))) {
            if (!parser.parseSeed(line, !result.events.empty(), result.seed)) return {{}, {}, parser.error()};
            continue;
        }
        ReplayEvent event;
        if (!parser.parse(line, event)) return {{}, {}, parser.error()};
        previousFrame = event.frame;
        result.events.push_back(event);
    }
    return result;
}

ReplayParseResult loadReplay(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return {{}, {}, "replay: " + path + " is a folder, not a replay file"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {{}, {}, "replay: cannot open " + path};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return {{}, {}, "replay: cannot read " + path};
    return parseReplay(text.str());
}

std::string formatReplayLine(const ReplayEvent& event) {
    std::string line = std::to_string(event.frame) + ' ' + kindName(event.event.kind);
    if (isTouchKind(event.event.kind)) {
        line += ' ' + std::to_string(event.event.id) + ' ' + formatCoordinate(event.event.point.x) + ' ' +
                formatCoordinate(event.event.point.y);
    }
    return line;
}

std::string formatReplaySeed(std::uint32_t seed) { return std::string(kSeedWord) + ' ' + std::to_string(seed); }

}  // namespace engine
