#pragma once
// --benchmark [SECONDS]: the built-in player plays a game with a fixed seed; once
// the play area runs, SECONDS of it are measured; then the game is paused and left
// alone for a while, resumed and left unplayed until it ends, and the score board's
// main-menu button is tapped; one line goes to standard output:
//
//   benchmark renderer=<path> startup_ms=<n> frames=<n> cpu_ms_per_frame=<n> drawn=<n>
//             cpu_ms_per_drawn_frame=<n> fps=<n> peak_rss_mb=<n> idle_cpu_pct=<n>
//             longest_frame_at_play_ms=<n> longest_frame_at_board_ms=<n>
//             longest_frame_at_menu_ms=<n>
//
// frames counts the frame loop's ticks and cpu_ms_per_frame is the CPU a tick costs;
// drawn counts the ticks that drew a picture (only a changed picture is drawn), and
// cpu_ms_per_drawn_frame is the same CPU shared among those. longest_frame_at_play_ms
// is the longest displayed frame from the one that made the play area until half a
// second after its fade in (the stall at Play; headless, the longest step there);
// longest_frame_at_board_ms the longest from half a second before the score board
// comes up until half a second after, and longest_frame_at_menu_ms from the tap on
// its main-menu button (two seconds after the board came up, as the built-in player
// looks at it) until half a second of the menu. A game that has not ended
// two minutes after the pause leaves the last two out.
// In a window the frame loop runs as in play, at the 60 fps cap. Headless, frames
// run as fast as they can, nothing is drawn (no drawn figures), and the line says
// frames_per_second=<n> in place of fps;
// the idle figure is then the CPU that a second of paused game time costs there.

#include <string>

#include "app/cli.h"
#include "platform/engine/application.h"

namespace app {

/// How long the benchmark leaves the paused game alone: half the measured play, at most this.
inline constexpr double kMaxIdleSeconds = 5.0;

/// A settings file of a benchmark's own in the temporary folder, removed at the end,
/// so that benchmark games leave the player's best score alone.
class ScratchSettings {
public:
    /// `prefix` names the file: "<prefix>-<pid>.json".
    explicit ScratchSettings(const std::string& prefix);
    ~ScratchSettings();
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// Runs the benchmark the options ask for (options.benchmarkSeconds is set) and prints its
/// line. Returns the process exit status, as run() does.
int runBenchmark(const Options& options, engine::Application& app);

}  // namespace app
