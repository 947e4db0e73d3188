#include "app/process_figures.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace process_figures {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // Linux gives kilobytes
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The kernel keeps the start in clock ticks
// (10 ms); a launcher's stamp in kLaunchTimeVariable is finer and is used when it
// agrees with the kernel's.
double secondsSinceStart() {
    double kernel = -1;
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold blanks) start with field 3;
    // the start time is field 22.
    if (const auto close = text.rfind(')'); close != std::string::npos) {
        std::istringstream fields(text.substr(close + 1));
        std::string field;
        for (int i = 3; i <= 22 && fields >> field; ++i)
            if (i == 22) {
                timespec boot{};
                clock_gettime(CLOCK_BOOTTIME, &boot);
                const double started = std::strtod(field.c_str(), nullptr) / double(sysconf(_SC_CLK_TCK));
                kernel = double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9 - started;
            }
    }
    if (const char* stamp = std::getenv(kLaunchTimeVariable); stamp && *stamp) {
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        const double since = double(wall.tv_sec) + double(wall.tv_nsec) * 1e-9 - std::strtod(stamp, nullptr);
        // The kernel's start is cut down to a whole tick, so it reads up to a tick early; the
        // stamp comes a little before the start. One left over from another launch lies far before.
        const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
        if (since >= 0 && (kernel < 0 || (since >= kernel - tick - 0.001 && since <= kernel + 0.05))) return since;
    }
    return kernel;
}

}  // namespace process_figures
