#include "platform/engine/log.h"

#include <windows.h>

#include <cstdio>

#include "platform/engine/windows_support.h"

namespace engine {

// Windows keeps no syslog; a debugger or a debug-output viewer shows this line.
void systemLog(const char* tag, const std::string& line) {
    const std::string text = std::string(tag ? tag : "") + ": " + oneLine(line);
    ::OutputDebugStringW(windows_support::wide(text + "\n").c_str());
    if (logConsole().verbose) std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace engine
