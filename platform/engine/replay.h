#pragma once
// Replay files: text, one event a line, fields separated by blanks, '#' starts a
// comment line.
//   <frame> began|moved|ended|cancelled <touch id> <x> <y>
//   <frame> background
//   <frame> foreground
// x and y are engine points. Frames never decrease.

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
    std::vector<ReplayEvent> events;
    std::string error;  // "replay:LINE: what is wrong", empty on success
};

/// Parses replay text (any bytes; touches no global state). Stops at the first bad line.
/// Blank lines and lines starting with '#' are skipped; CRLF line ends are accepted.
ReplayParseResult parseReplay(const std::string& text);
/// Reads and parses a replay file; an unreadable file is an error.
ReplayParseResult loadReplay(const std::string& path);
/// One replay line for an event, without newline.
std::string formatReplayLine(const ReplayEvent& event);
/// The shortest text that reads back as exactly the same float ("512", "0.1", "-3.25").
/// Replay lines and the trace's touch records write coordinates with it.
std::string formatCoordinate(float value);

}  // namespace engine
