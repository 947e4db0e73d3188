#include "app/game_recorder.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/cli.h"
#include "platform/engine/files.h"
#include "platform/engine/replay.h"
#include "scenes/rules.h"

namespace app {

engine::ReplayHeader replayHeaderOf(const engine::Engine& engine) {
    engine::ReplayHeader header;
    header.version = VANTRELL_VERSION;
    header.rules = std::string(scenes::kRulesId);
    // The touches are points of the running scene's layout, which is the visible size it was made with.
    const engine::Scene* scene = engine.runningScene();
    const engine::Size layout = scene ? scene->contentSize() : engine::Size{};
    header.size = layout.width > 0 && layout.height > 0 ? layout : engine.visibleSize();
    return header;
}

GameRecorder::GameRecorder(engine::Engine& engine, std::string folder)
    : engine_(engine), folder_(std::move(folder)) {}

void GameRecording::start(const engine::Engine& engine, long frame, std::uint32_t seed) {
    firstFrame_ = frame;
    seed_ = seed;
    engine::ReplayHeader header = replayHeaderOf(engine);
    header.gameSeed = seed;
    text_ = engine::formatReplayHeader(header);
}

void GameRecording::input(long frame, const engine::InputEvent& event) {
    text_ += engine::formatReplayLine({frame - firstFrame_ + 1, event});
    text_ += '\n';
}

std::string GameRecording::finish(long frame, std::string_view result) {
    std::string fields(result);
    for (char& c : fields)
        if (c == '\t') c = ' ';
    // For people only: a verification computes the result again and never reads this line.
    text_ += "# result " + fields + " in frame " + std::to_string(frame - firstFrame_ + 1) + '\n';
    return std::exchange(text_, std::string());
}

void GameRecorder::roundStarted(long frame, std::uint32_t seed) { game_.start(engine_, frame, seed); }

void GameRecorder::roundInput(long frame, const engine::InputEvent& event) { game_.input(frame, event); }

void GameRecorder::roundEnded(long frame, std::string_view result) {
    const std::string text = game_.finish(frame, result);

    // A new name every time: a file already there, of this session or another, stays as it is.
    namespace fs = std::filesystem;
    using engine::files::pathOf;
    const std::string stem = engine::files::textOf(pathOf(folder_) / ("game-" + std::to_string(game_.seed())));
    std::string path = stem + ".txt";
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(pathOf(path), ec)); ++n)
        path = stem + "-" + std::to_string(n) + ".txt";
    engine::files::OutputFile file;
    if (file.open(path)) file.append(text);
    if (!file.close())
        problems_.push_back("vantrell: --record-games: " + file.failure());
    else
        written_.push_back(path);
}

}  // namespace app
