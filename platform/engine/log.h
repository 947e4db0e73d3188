#pragma once
// Two kinds of line. The debug log (log) is the game's own chatter: it goes to the
// installed sink (the engine's trace) and reaches stderr only when the console is
// verbose, or when no sink is installed. A problem (problem) is what a player must know
// (a damaged settings file set aside, a missing asset, a failed save, no audio device):
// it goes to the sink like a debug line, and always to stderr, once, as one line.

#include <functional>
#include <string>

// The lines are formatted by the C library's printf. On Windows the build uses mingw-w64's
// own C99 printf (__USE_MINGW_ANSI_STDIO, cmake/mingw-w64-x86_64.cmake), whose formats
// (%zu, %lld) the compiler checks as GNU ones.
#ifdef __MINGW32__
#define VANTRELL_PRINTF_FORMAT gnu_printf
#else
#define VANTRELL_PRINTF_FORMAT printf
#endif

namespace engine {

/// Formats and writes one debug line (no trailing newline needed).
void log(const char* format, ...) __attribute__((format(VANTRELL_PRINTF_FORMAT, 1, 2)));

/// Formats and writes one problem line: to the sink and, always, to stderr.
void problem(const char* format, ...) __attribute__((format(VANTRELL_PRINTF_FORMAT, 1, 2)));

/// Receives every formatted line, debug lines and problems alike. Installing an empty
/// function sends debug lines to stderr again.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);

/// A sink installed for as long as the object lives (an engine's trace takes the log
/// this way). The newest live one receives the lines; when it goes, the newest of
/// those still alive gets them back, and with none left debug lines reach stderr again.
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    LogSink sink_;
};

/// What stderr shows. `program` goes before each problem ("program: line"); with
/// `verbose` the debug lines and the system log's line reach stderr too.
struct LogConsole {
    std::string program;
    bool verbose = false;
};
void setLogConsole(LogConsole console);
const LogConsole& logConsole();

/// One terminal line however many breaks the text holds: its trailing breaks dropped,
/// the others made blanks.
std::string oneLine(std::string text);

/// Writes one line to the system log under a tag (used once, at process start); a
/// verbose console shows it as well.
void systemLog(const char* tag, const std::string& line);

}  // namespace engine
