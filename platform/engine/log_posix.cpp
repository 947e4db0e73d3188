/*
 * Writes one line to the system log, or to stderr in a browser build, flattened first so that a
 * line break cannot split it.
 */
#include "platform/engine/log.h"

#ifndef __EMSCRIPTEN__
#include <syslog.h>
#endif

#include <cstdio>

namespace engine {

void systemLog(const char* tag, const std::string& line) {
    const std::string text = oneLine(line);
    // A null tag becomes an empty one, because %s needs a real string.
    const char* name = tag ? tag : "";
#ifdef __EMSCRIPTEN__
    // The browser's console is the page's system log.
    std::fprintf(stderr, "%s: %s\n", name, text.c_str());
#else
    ::syslog(LOG_USER | LOG_DEBUG, "%s: %s", name, text.c_str());
    if (logConsole().verbose) std::fprintf(stderr, "%s: %s\n", name, text.c_str());
#endif
    std::fflush(stderr);
}

}  // namespace engine
