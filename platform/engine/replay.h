#pragma once
// Replay files: text, one event a line, fields separated by blanks, '#' starts a
// comment line.
//   seed <N>
//   <frame> began|moved|ended|cancelled <touch id> <x> <y>
//   <frame> background
//   <frame> foreground
// x and y are engine points. Frames never decrease. The seed line, when there is
// one, comes before the first event: the random seed of the recorded game.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/touch.h"

namespace engine {

struct ReplayEvent {
    long frame = 0;
    InputEvent event;
    friend bool operator==(const ReplayEvent& a, const ReplayEvent& b) {
        return a.frame == b.frame && a.event.kind == b.event.kind && a.event.id == b.event.id &&
               a.event.point == b.event.point;
    }
};

struct ReplayParseResult {
    std::optional<std::uint32_t> seed;  // none: the file names no seed
    std::vector<ReplayEvent> events;
    std::string error;  // "replay:LINE: what is wrong", empty on success
};

/// Parses replay text (any bytes; touches no global state). Stops at the first bad line.
/// Blank lines and lines starting with '#' are skipped; CRLF line ends are accepted.
ReplayParseResult parseReplay(const std::string& text);
/// Reads and parses a replay file; an unreadable file is an error.
ReplayParseResult loadReplay(const std::string& path);
/// One replay line for an event, without newline; coordinates as formatCoordinate writes them.
std::string formatReplayLine(const ReplayEvent& event);
/// The seed line, without newline.
std::string formatReplaySeed(std::uint32_t seed);

}  // namespace engine
