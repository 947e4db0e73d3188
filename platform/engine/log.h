#pragma once
// The debug log: printf-style lines. Every line goes to the installed sink
// (the engine's trace and console); with no sink it goes to stderr.

#include <functional>
#include <string>

namespace engine {

/// Formats and writes one debug line (no trailing newline needed).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Receives every formatted line. Installing an empty function restores stderr.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);

/// Writes one line to the system log under a tag (used once, at process start).
void systemLog(const char* tag, const std::string& line);

}  // namespace engine
