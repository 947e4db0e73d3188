#pragma once
// What a benchmark reads of its own process: CPU time of all its threads, peak
// memory and the time since it started, and the one line it prints. No engine and no
// SDL (process_figures_posix.cpp, process_figures_windows.cpp), so the floor program
// (bench/floor) measures itself with exactly the same code as the game's --benchmark.

#include <cstdio>
#include <string>
#include <utility>

namespace process_figures {

/// User plus system CPU seconds of every thread of this process so far.
double cpuSeconds();

/// The most resident memory this process has had, in megabytes (2^20 bytes).
double peakRssMb();

/// Seconds on a monotonic clock; differences only.
double now();

/// The environment variable a launcher may set to the wall-clock time (seconds since
/// the epoch, with a fraction, as bash's $EPOCHREALTIME gives it) just before it
/// starts the program.
inline constexpr const char* kLaunchTimeVariable = "VANTRELL_LAUNCH_TIME";

/// Seconds since this process started, by the system's own start time, or by a
/// launcher's stamp in kLaunchTimeVariable when that is finer and agrees with it.
double secondsSinceStart();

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
    double longestFrameAtPlayMs = -1;   // the longest frame at the change to play; < 0: no such change
    double longestFrameAtBoardMs = -1;  // at the score board's coming up
    double longestFrameAtMenuMs = -1;   // at the way back from the board to the menu
};

/// "benchmark renderer=... startup_ms=... frames=... cpu_ms_per_frame=... drawn=... cpu_ms_per_drawn_frame=...
/// fps=... peak_rss_mb=... idle_cpu_pct=... longest_frame_at_play_ms=... longest_frame_at_board_ms=...
/// longest_frame_at_menu_ms=..."; headless, where nothing is drawn, without the drawn figures and with
/// frames_per_second= for fps=; each scene change's figure only where the run had it.
inline std::string line(const Figures& f) {
    char drawn[96] = "";
    if (!f.headless)
        std::snprintf(drawn, sizeof drawn, " drawn=%ld cpu_ms_per_drawn_frame=%.3f", f.drawn, f.cpuMsPerDrawnFrame);
    std::string changes;
    const std::pair<const char*, double> sceneChanges[] = {{"play", f.longestFrameAtPlayMs},
                                                           {"board", f.longestFrameAtBoardMs},
                                                           {"menu", f.longestFrameAtMenuMs}};
    for (const auto& [name, ms] : sceneChanges) {
        if (ms < 0) continue;
        char change[48];
        std::snprintf(change, sizeof change, " longest_frame_at_%s_ms=%.1f", name, ms);
        changes += change;
    }
    char text[400];
    std::snprintf(text, sizeof text,
                  "benchmark renderer=%s startup_ms=%.0f frames=%ld cpu_ms_per_frame=%.3f%s %s=%.*f peak_rss_mb=%.1f "
                  "idle_cpu_pct=%.2f%s",
                  f.renderer, f.startupMs, f.frames, f.cpuMsPerFrame, drawn, f.headless ? "frames_per_second" : "fps",
                  f.headless ? 0 : 1, f.framesPerSecond, f.peakRssMb, f.idleCpuPercent, changes.c_str());
    return text;
}

}  // namespace process_figures
