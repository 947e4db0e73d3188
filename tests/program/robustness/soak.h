#pragma once
// A monkey run of the whole game, headless on the null platform through the
// runner's session, with the game's invariants checked after every frame:
//   - exactly one scene runs, its only child the menu or a play area;
//   - within one game Positive_Count, Score and Negative_Count never decrease;
//   - the settings file always parses, its "Is_High_Score" never decreases and
//     is never below the best score a game reached;
//   - a play area holds at most its 99 set-up nodes plus one popup per shot and
//     the nodes of the menus it made (pause menus, the score board);
//   - the menu never runs frozen, and the game is never out of play for longer
//     than kStuckFrames (the monkey always gets back to a game).
// The first broken invariant stops the run.

#include <cstdint>
#include <map>
#include <string>

#include "app/monkey.h"
#include "platform/engine/geometry.h"

namespace soak {

/// Frames the game may spend away from play (menus, pause, board, background) before it counts as stuck.
inline constexpr long kStuckFrames = 4 * 60 * 60;

struct Report {
    std::uint32_t seed = 0;
    long frames = 0;             // frames run
    app::Monkey::Counts monkey;  // what the monkey did
    /// How often each state was reached or each button did its job: "game", "pause",
    /// "death", "wrong_shots", "resume", "restart", "pause_home", "try_again", "share",
    /// "board_home", "sound", "more_games", "milestone".
    std::map<std::string, long> reached;
    long longestAway = 0;        // most frames in a row out of play
    long mostNodes = 0;          // most nodes a play area held
    int bestScore = 0;           // the saved best score at the end
    std::string failure;         // the first broken invariant, with its frame; empty when none held
};

/// Runs the monkey with `seed` (also the game's seed) for `frames` frames on a screen
/// of `visible` size, saving settings to `settingsPath`; writes the input to a replay
/// file at `recordPath` when one is given.
Report run(std::uint32_t seed, long frames, engine::Size visible, const std::string& settingsPath,
           const std::string& recordPath = "");

/// The report as a few lines of text.
std::string describe(const Report& report);

}  // namespace soak
