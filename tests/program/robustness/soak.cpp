/*
 * Plays a whole seeded session inside the test process without a display, and after each frame
 * checks that the scene, the counts and the saved file still agree. The loop clears the trace,
 * steps the session, reads the new records and the running layer, and last compares the settings
 * on disk with the best score reached. The first broken rule is written into the report and ends
 * the run. The score and music values are globals that are reset at the start, so two runs must
 * not overlap in one process.
 */
#include "tests/program/robustness/soak.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "app/app_delegate.h"
#include "app/runner.h"
#include "scenes/game_globals.h"
#include "scenes/main_menu/main_screen.h"
#include "scenes/play_area/play_area.h"
#include "tests/helpers/game_fixture.h"
#include "tests/helpers/trace_records.h"

namespace soak {
namespace {

constexpr int kSetUpNodes = 99;
constexpr int kPauseMenuNodes = 5;  // the menu, its title and three buttons
constexpr int kBoardNodes = 5;      // the board, its menu and three buttons

// Counts what lies below the node, not the node itself, so a leaf gives 0. A node with two
// children, one of which has three of its own, gives (1 + 0) + (1 + 3) = 5.
long countNodes(const engine::Node& node) {
    long count = 0;
    for (const auto& child : node.children()) count += 1 + countNodes(*child);
    return count;
}

// A file that cannot be opened gives an empty string, which the caller then reports as not
// parsing.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The settings file as it is on disk, checked whenever it changed.
class SavedFile {
public:
    explicit SavedFile(std::string path) : path_(std::move(path)) {}

    /// Empty when the file is fine; otherwise what is wrong with it.
    std::string check(int bestReached) {
        struct stat now {};
        // A missing file is fine until it has been seen once, since nothing need have been saved
        // yet. After that its absence is a failure.
        if (::stat(path_.c_str(), &now) != 0) return seen_ ? "the settings file is gone" : "";
        // Saves the cost of parsing on frames without a write. The inode is compared too, because
        // a file put in place by renaming can have the same size and time as the old one.
        const bool changed = !seen_ || now.st_ino != last_.st_ino || now.st_size != last_.st_size ||
                             now.st_mtim.tv_sec != last_.st_mtim.tv_sec ||
                             now.st_mtim.tv_nsec != last_.st_mtim.tv_nsec;
        seen_ = true;
        last_ = now;
        if (changed) {
            const std::string bytes = readAll(path_);
            const auto json = nlohmann::json::parse(bytes, nullptr, false);
            if (json.is_discarded() || !json.is_object())
                return "the settings file does not parse: '" + bytes.substr(0, 200) + "'";
            // An object without a best score is accepted and leaves the remembered best as it was.
            const auto best = json.find(saved_key::kHighScore);
            if (best != json.end()) {
                if (!best->is_number_integer()) return "the saved best score is not a whole number: " + best->dump();
                const int value = best->get<int>();
                if (value < best_)
                    return "the saved best score fell from " + std::to_string(best_) + " to " + std::to_string(value);
                best_ = value;
            }
        }
        // Stands outside the `changed` block on purpose: if the saved best is 4 and a game reaches
        // 5 without a write, the file looks unchanged and only this comparison notices.
        if (best_ < bestReached)
            return "a game reached " + std::to_string(bestReached) + " but the saved best score is " +
                   std::to_string(best_);
        return "";
    }
    int best() const { return best_; }

private:
    std::string path_;
    struct stat last_ {};
    bool seen_ = false;
    int best_ = 0;
};

/// The state of the game in play, to see that its counts only grow.
struct GameState {
    const Play_Area* layer = nullptr;
    int positive = 0, score = 0, negative = 0;
    // The pause menus seen in this game, compared by address and never followed. Their number sets
    // how many extra nodes the play area may hold.
    std::vector<const engine::Menu*> pauseMenus;
    bool board = false;
};

bool hasLog(const std::string& record, const char* line) {
    const testing_support::TraceRecord parsed = testing_support::parseTraceLine(record);
    return parsed.kind == "log" && parsed.fields == line;
}

}  // namespace

Report run(std::uint32_t seed, long frames, engine::Size visible, const std::string& settingsPath,
           const std::string& recordPath) {
    Report report;
    report.seed = seed;
    // These globals outlive a session, so a score left by an earlier run in the same process would
    // change what this one shows and saves.
    Is_Score = 0;
    Is_High_Score = 0;
    MUSIC = 1;

    app::Options options;
    options.headless = true;
    options.seed = seed;
    options.size = visible;
    options.sizeGiven = true;
    options.fit = engine::Fit::Stretch;  // the visible size is exactly `visible`
    options.frames = frames;
    options.recordPath = recordPath;

    auto platform = std::make_unique<engine::NullPlatform>(visible);
    // Must come before the platform is moved into the session, after which `platform` is empty.
    testing_support::declareImageSizes(platform->renderer(), VANTRELL_TEST_ASSETS);
    std::string error;
    auto session =
        app::Session::create(options, engine::SettingsFile::resolve(settingsPath), std::move(platform), &error);
    if (!session) {
        report.failure = "the session did not start: " + error;
        return report;
    }
    auto monkeyOwned = std::make_unique<app::Monkey>(seed);
    // The session takes ownership on the next line. This plain pointer is kept to read the counts
    // after the loop, while the session is still alive.
    const app::Monkey* monkey = monkeyOwned.get();
    session->addSource(std::move(monkeyOwned));
    std::vector<std::string> trace;
    session->engine().trace().captureTo(&trace);

    AppDelegate application;
    if (!session->launch(application)) {
        report.failure = "the launch failed";
        return report;
    }

    engine::Engine& eng = session->engine();
    SavedFile saved(settingsPath);
    GameState game;
    int bestReached = 0;
    long away = 0;
    auto fail = [&](const std::string& what) {
        report.failure = "frame " + std::to_string(eng.frameNumber()) + ": " + what;
    };

    while (!session->finished() && report.failure.empty()) {
        // Cleared before the step, so the records read below belong to this frame alone.
        trace.clear();
        session->step(1.0 / 60.0);

        // Exactly one scene runs, holding the menu or a play area.
        const engine::Scene* scene = eng.runningScene();
        if (!scene) { fail("no scene is running"); break; }
        if (scene->children().size() != 1) {
            fail("the running scene holds " + std::to_string(scene->children().size()) + " layers");
            break;
        }
        const engine::Node* layer = scene->children().front().get();
        const auto* menu = dynamic_cast<const MainScreen*>(layer);
        const auto* area = dynamic_cast<const Play_Area*>(layer);
        if (!menu && !area) { fail("the running layer is neither the menu nor a play area: " + layer->name()); break; }

        bool newGame = false;
        for (const auto& record : trace) {
            if (record.find("\tscene\tPlay_Area") != std::string::npos) newGame = true;
            if (hasLog(record, "Resume_game")) ++report.reached["resume"];
            if (hasLog(record, "restartgame")) ++report.reached["restart"];
            if (hasLog(record, "call_tryagain")) ++report.reached["try_again"];
            if (hasLog(record, "Share_whith_fb")) ++report.reached["share"];
            // `game` still describes the frame before, as it is brought up to date further down.
            // That tells a home button on the score board from one in the pause menu.
            if (hasLog(record, "clickedHomePopup")) ++report.reached[game.board ? "board_home" : "pause_home"];
            if (hasLog(record, "Sound_btn_sp")) ++report.reached["sound"];
            if (record.find("\tanalytics_event\tBtnClick\tManuClose") != std::string::npos)
                ++report.reached["more_games"];
            if (record.find("\tlog\tKild ") != std::string::npos) ++report.reached["milestone"];
        }

        // A pause carried over from a game that was left would keep the menu from running.
        if (menu && eng.isPaused()) { fail("the menu runs with the engine paused"); break; }

        if (area) {
            // Both signs are needed. A restarted game may get the same address as the old one, and
            // then only the scene record shows it; a new address without such a record is an
            // error.
            if (newGame || area != game.layer) {
                if (area != game.layer && !newGame) { fail("a play area changed without a new scene"); break; }
                game = GameState{};
                game.layer = area;
                ++report.reached["game"];
            }
            // Counts only grow within a game.
            if (area->Positive_Count < game.positive || area->Score < game.score ||
                area->Negative_Count < game.negative) {
                fail("a count fell: Positive_Count " + std::to_string(game.positive) + " -> " +
                     std::to_string(area->Positive_Count) + ", Score " + std::to_string(game.score) + " -> " +
                     std::to_string(area->Score) + ", Negative_Count " + std::to_string(game.negative) + " -> " +
                     std::to_string(area->Negative_Count));
                break;
            }
            game.positive = area->Positive_Count;
            game.score = area->Score;
            game.negative = area->Negative_Count;
            bestReached = std::max(bestReached, area->Score);

            // Counts a menu once, in the first frame it is seen, and not again while it stays
            // open. Each one adds to the nodes allowed below.
            if (area->Pause_Menu && (game.pauseMenus.empty() || game.pauseMenus.back() != area->Pause_Menu)) {
                game.pauseMenus.push_back(area->Pause_Menu);
                ++report.reached["pause"];
            }
            // `game.board` stays set until the next game, so the board is counted once. Three or
            // more in `Negative_Count` count as wrong shots, anything less as a death.
            if (area->Score_Menu && !game.board) {
                game.board = true;
                ++report.reached[area->Negative_Count >= 3 ? "wrong_shots" : "death"];
            }
            const long nodes = countNodes(*area);
            // With 10 positive and 2 negative counts, one pause menu and the board open, this
            // allows 99 + 10 + 2 + 5 + 5 = 121 nodes. Growth beyond that means nodes are piling up
            // that no shot or menu accounts for.
            const long allowed = kSetUpNodes + area->Positive_Count + area->Negative_Count +
                                 kPauseMenuNodes * long(game.pauseMenus.size()) + (game.board ? kBoardNodes : 0);
            report.mostNodes = std::max(report.mostNodes, nodes);
            if (nodes > allowed) {
                fail("the play area holds " + std::to_string(nodes) + " nodes, more than the " +
                     std::to_string(allowed) + " its shots and menus explain");
                break;
            }
        } else {
            game = GameState{};
        }

        // Out of play: not in a running game (menus, pause, board, a frozen game, the background).
        const bool inPlay = area && !eng.isPaused() && !area->Score_Menu && eng.isAnimating();
        // One frame in play sets the count back to 0, so only an unbroken stretch can reach the
        // limit.
        away = inPlay ? 0 : away + 1;
        report.longestAway = std::max(report.longestAway, away);
        if (away > kStuckFrames) { fail("stuck: out of play for " + std::to_string(away) + " frames"); break; }

        // The file as it stands once the frame's write, made off the frame loop, is done.
        eng.settings().flush();
        // `bestReached` covers all games of the run, so a later game with a lower score does not
        // relax what the file must hold.
        if (auto problem = saved.check(bestReached); !problem.empty()) { fail(problem); break; }
    }
    // Filled in after a failure as well as after a full run, so the report shows how far it got. A
    // session that could not start or launch returns earlier without these values.
    report.frames = eng.frameNumber();
    report.monkey = monkey->counts();
    report.bestScore = saved.best();
    return report;
}

// Lists only the events that were counted at least once; one that is absent from the line was not
// reached. The failure line appears only when there is something to say.
std::string describe(const Report& report) {
    std::ostringstream out;
    const auto& m = report.monkey;
    out << "seed " << report.seed << ": " << report.frames << " frames; touches: " << m.began << " began, " << m.moved
        << " moved, " << m.ended << " ended, " << m.cancelled << " cancelled, " << m.abandoned
        << " never finished; " << m.backgrounds << " times in the background\n";
    out << "  frames on the menu " << m.menuFrames << ", in a game " << m.gameFrames << ", paused " << m.pausedFrames
        << ", on the board " << m.boardFrames << "\n  reached:";
    for (const auto& [what, times] : report.reached) out << ' ' << what << '=' << times;
    out << "\n  longest out of play " << report.longestAway << " frames; most nodes in a play area "
        << report.mostNodes << "; saved best score " << report.bestScore << "\n";
    if (!report.failure.empty()) out << "  FAILED: " << report.failure << "\n";
    return out.str();
}

}  // namespace soak
