#pragma once
// What a benchmark reads of its own process: CPU time of all its threads, peak
// memory and the time since it started, and the one line it prints. Plain POSIX,
// no engine and no SDL, so the floor program (bench/floor) measures itself with
// exactly the same code as the game's --benchmark.

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace process_figures {

/// User plus system CPU seconds of every thread of this process so far.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// The most resident memory this process has had, in megabytes (2^20 bytes).
inline double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // Linux gives kilobytes
}

/// Seconds on a monotonic clock; differences only.
inline double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// The environment variable a launcher may set to the wall-clock time (seconds since
/// the epoch, with a fraction, as bash's $EPOCHREALTIME gives it) just before it
/// starts the program.
inline constexpr const char* kLaunchTimeVariable = "VANTRELL_LAUNCH_TIME";

/// Seconds since this process started. The kernel keeps the start in clock ticks
/// (10 ms); a launcher's stamp in kLaunchTimeVariable is finer and is used when it
/// agrees with the kernel's.
inline double secondsSinceStart() {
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

/// The figures of one benchmark run.
struct Figures {
    const char* renderer = "none";
    double startupMs = 0;
    long frames = 0;  // ticks of the frame loop
    double cpuMsPerFrame = 0;
    long drawn = 0;  // of those, the ones drawn (none headless)
    double cpuMsPerDrawnFrame = 0;
    double framesPerSecond = 0;
    bool headless = false;  // prints frames_per_second= in place of fps=
    double peakRssMb = 0;
    double idleCpuPercent = 0;
    double longestFrameAtPlayMs = -1;  // the longest frame at the change to play; < 0: no such change
};

/// "benchmark renderer=... startup_ms=... frames=... cpu_ms_per_frame=... drawn=... cpu_ms_per_drawn_frame=...
/// fps=... peak_rss_mb=... idle_cpu_pct=... longest_frame_at_play_ms=..."; headless, where nothing is drawn,
/// without the drawn figures and with frames_per_second= for fps=; without a scene change, without the last.
inline std::string line(const Figures& f) {
    char drawn[96] = "";
    if (!f.headless)
        std::snprintf(drawn, sizeof drawn, " drawn=%ld cpu_ms_per_drawn_frame=%.3f", f.drawn, f.cpuMsPerDrawnFrame);
    char change[48] = "";
    if (f.longestFrameAtPlayMs >= 0)
        std::snprintf(change, sizeof change, " longest_frame_at_play_ms=%.1f", f.longestFrameAtPlayMs);
    char text[400];
    std::snprintf(text, sizeof text,
                  "benchmark renderer=%s startup_ms=%.0f frames=%ld cpu_ms_per_frame=%.3f%s %s=%.*f peak_rss_mb=%.1f "
                  "idle_cpu_pct=%.2f%s",
                  f.renderer, f.startupMs, f.frames, f.cpuMsPerFrame, drawn, f.headless ? "frames_per_second" : "fps",
                  f.headless ? 0 : 1, f.framesPerSecond, f.peakRssMb, f.idleCpuPercent, change);
    return text;
}

}  // namespace process_figures
