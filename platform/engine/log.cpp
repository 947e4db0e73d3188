#include "platform/engine/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

namespace engine {
namespace {

LogSink& sink() {
    static LogSink installed;
    return installed;
}

/// Formats into `line`, reusing the room it already has.
void formatLine(std::string& line, const char* format, std::va_list args) {
    std::va_list measure;
    va_copy(measure, args);
    line.resize(line.capacity());
    const int needed = std::vsnprintf(line.data(), line.size() + 1, format, measure);
    va_end(measure);
    if (needed < 0) {
        line = format;  // an encoding error: keep the raw format rather than nothing
        return;
    }
    const auto length = static_cast<std::size_t>(needed);
    if (length > line.size()) {
        line.resize(length);
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    line.resize(length);
}

// Sinks are line-based: a trailing newline in the format would make an empty record.
void trimTrailingNewlines(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

}  // namespace

void log(const char* format, ...) {
    // One line kept from call to call: a game that logs from its timers allocates
    // nothing for it once the line has grown to its longest. A sink that logs gets a
    // fresh line.
    static std::string reused;
    static bool inUse = false;
    std::string fresh;
    std::string& line = inUse ? fresh : reused;
    const bool outermost = !inUse;
    inUse = true;
    std::va_list args;
    va_start(args, format);
    formatLine(line, format, args);
    va_end(args);
    trimTrailingNewlines(line);
    if (sink()) {
        sink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (outermost) inUse = false;
}

void setLogSink(LogSink newSink) { sink() = std::move(newSink); }

void systemLog(const char* tag, const std::string& line) {
    // No system log service can be relied on here, so stderr stands in for it, one line per call.
    std::string oneLine = line;
    trimTrailingNewlines(oneLine);
    for (char& c : oneLine)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s: %s\n", tag ? tag : "", oneLine.c_str());
    std::fflush(stderr);
}

}  // namespace engine
