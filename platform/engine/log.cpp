#include "platform/engine/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

LogSink& sink() {
    static LogSink installed;
    return installed;
}

/// Every live ScopedLogSink, the newest last.
std::vector<const ScopedLogSink*>& scopedSinks() {
    static std::vector<const ScopedLogSink*> live;
    return live;
}

LogConsole& console() {
    static LogConsole installed;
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

enum class Kind { Debug, Problem };

void write(Kind kind, const char* format, std::va_list args) {
    // One line kept from call to call: a game that logs from its timers allocates
    // nothing for it once the line has grown to its longest. A sink that logs gets a
    // fresh line.
    static std::string reused;
    static bool inUse = false;
    std::string fresh;
    std::string& line = inUse ? fresh : reused;
    const bool outermost = !inUse;
    inUse = true;
    formatLine(line, format, args);
    trimTrailingNewlines(line);
    if (sink()) sink()(line);
    if (kind == Kind::Problem) {
        const std::string shown = oneLine(line);
        if (console().program.empty())
            std::fprintf(stderr, "%s\n", shown.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", console().program.c_str(), shown.c_str());
        std::fflush(stderr);
    } else if (console().verbose || !sink()) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (outermost) inUse = false;
}

}  // namespace

std::string oneLine(std::string text) {
    trimTrailingNewlines(text);
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

void log(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    write(Kind::Debug, format, args);
    va_end(args);
}

void problem(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    write(Kind::Problem, format, args);
    va_end(args);
}

void setLogSink(LogSink newSink) { sink() = std::move(newSink); }

ScopedLogSink::ScopedLogSink(LogSink sink) : sink_(std::move(sink)) {
    scopedSinks().push_back(this);
    setLogSink(sink_);
}

ScopedLogSink::~ScopedLogSink() {
    auto& live = scopedSinks();
    const bool newest = !live.empty() && live.back() == this;
    std::erase(live, this);
    if (newest) setLogSink(live.empty() ? LogSink{} : live.back()->sink_);
}

void setLogConsole(LogConsole newConsole) { console() = std::move(newConsole); }

const LogConsole& logConsole() { return console(); }

}  // namespace engine
