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

std::string formatLine(const char* format, std::va_list args) {
    std::va_list measure;
    va_copy(measure, args);
    char small[256];
    const int needed = std::vsnprintf(small, sizeof small, format, measure);
    va_end(measure);
    if (needed < 0) return format;  // an encoding error: keep the raw format rather than nothing
    if (static_cast<std::size_t>(needed) < sizeof small) return std::string(small, static_cast<std::size_t>(needed));
    std::string line(static_cast<std::size_t>(needed), '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, args);
    return line;
}

// Sinks are line-based: a trailing newline in the format would make an empty record.
void trimTrailingNewlines(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

}  // namespace

void log(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string line = formatLine(format, args);
    va_end(args);
    trimTrailingNewlines(line);
    if (sink()) {
        sink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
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
