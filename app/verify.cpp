#include "app/verify.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/replay_source.h"
#include "app/runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/files.h"
#include "platform/engine/platform.h"
#include "platform/services/services.h"
#include "scenes/design.h"
#include "scenes/rules.h"

namespace app {
namespace {

// What the drawing backend decodes (its ImageBounds): a side, one image and all of them, 4 bytes a pixel.
constexpr std::uint32_t kMaxImageSide = 8192;
constexpr std::uint64_t kMaxDecodedImage = std::uint64_t(64) << 20;
constexpr std::uint64_t kMaxDecodedImages = std::uint64_t(256) << 20;
constexpr int kPlaceholderSide = 64;               // the backend's stand-in for a missing image
constexpr std::size_t kMaxSettingsBytes = 1 << 20;  // as the settings store reads

/// The width and height a PNG file's header declares, read from its first 24 bytes;
/// nothing when it is not a regular file that starts like a PNG of a size the backend takes.
std::optional<std::pair<int, int>> pngHeaderSize(const std::string& path) {
    std::string start;
    if (!engine::files::readStart(path, 24, start) || start.size() != 24) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(start.data());
    // The signature, then the header chunk's length (13) and type.
    static const unsigned char kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                             0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (std::memcmp(bytes, kStart, sizeof kStart) != 0) return std::nullopt;
    auto bigEndian = [&](int at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
               std::uint32_t(bytes[at + 3]);
    };
    const std::uint32_t width = bigEndian(16), height = bigEndian(20);
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return std::nullopt;
    return std::make_pair(int(width), int(height));
}

/// Draws nothing: an image is only its size, from its PNG header, and an image the
/// backend would not decode is a placeholder here too; a text's size is estimated (the
/// game never hit-tests a label, so no result depends on it).
class SizesOnlyRenderer final : public engine::Renderer {
public:
    explicit SizesOnlyRenderer(std::string assetDir) : assetDir_(std::move(assetDir)) {}
    engine::Texture loadImage(const std::string& file) override {
        const auto size = pngHeaderSize(engine::files::textOf(engine::files::pathOf(assetDir_) / engine::files::pathOf(file)));
        if (!size) return {};
        const std::uint64_t decoded = std::uint64_t(size->first) * std::uint64_t(size->second) * 4;
        if (decoded > kMaxDecodedImage || decodedImages_ + decoded > kMaxDecodedImages) return {};
        decodedImages_ += decoded;
        return {nextId_++, size->first, size->second};
    }
    engine::Texture placeholder() override { return {1, kPlaceholderSide, kPlaceholderSide}; }
    engine::Texture makeText(const std::string&, int pointSize, const std::string& text) override {
        if (text.empty()) return {};
        return {nextId_++, int(0.6 * pointSize * double(text.size()) + 0.5), pointSize};
    }
    void releaseTexture(const engine::Texture&) override {}
    void setViewSize(engine::Size) override {}
    void beginFrame() override {}
    void draw(const engine::Texture&, const engine::Quad&) override {}
    void fill(engine::Color3, std::uint8_t) override {}
    void endFrame() override {}
    bool saveFrame(const std::string&, std::string* why) override {
        if (why) *why = "a verification draws nothing";
        return false;
    }

private:
    std::string assetDir_;
    int nextId_ = 2;
    std::uint64_t decodedImages_ = 0;  // what the backend would hold decoded by now
};

class SizesOnlySurface final : public engine::Surface {
public:
    SizesOnlySurface(std::string assetDir, engine::Size visible) : renderer_(std::move(assetDir)), visible_(visible) {}
    engine::Renderer& renderer() override { return renderer_; }
    engine::Size visibleSize() const override { return visible_; }
    const char* drawingPath() const override { return "none"; }

private:
    SizesOnlyRenderer renderer_;
    engine::Size visible_;
};

/// The visible size a headless frame of the options' screen has for a game laid out on
/// `frame`: stretched, the screen itself; kept, the largest size of the frame's shape in
/// it (whose filling side is taken as it is).
engine::Size visibleSizeOf(const Options& options, engine::Size frame) {
    const engine::Size screen = options.sizeGiven ? options.size : frame;
    if (options.fit == engine::Fit::Stretch) return screen;
    if (screen.width * frame.height <= screen.height * frame.width)
        return {screen.width, screen.width / frame.width * frame.height};
    return {screen.height / frame.height * frame.width, screen.height};
}

/// No window, no sound, no clipboard: the layout of the options' screen and nothing else.
class VerifyPlatform final : public engine::Platform {
public:
    explicit VerifyPlatform(const Options& options) : options_(options) {}
    std::unique_ptr<engine::Surface> createSurface(const std::string&, const engine::SurfaceAttributes&,
                                                   engine::Size designFrame) override {
        return std::make_unique<SizesOnlySurface>(options_.assetDir, visibleSizeOf(options_, designFrame));
    }
    engine::AudioBackend& audio() override { return audio_; }
    bool setClipboardText(const std::string&) override { return false; }

private:
    const Options& options_;
    engine::SilentAudio audio_;
};

/// Ads, analytics and share do nothing at all.
class NoServices final : public services::GameServices {
public:
    void showFullScreenAd() override {}
    void setDispatchInterval(int) override {}
    void setScreenName(const std::string&) override {}
    void sendEvent(const std::string&, const std::string&, const std::string&, std::int64_t) override {}
    void share(const std::string&, const std::string&, const std::string&, const std::string&,
               const std::string&) override {}
};

/// The games of the run: each one's seed, and the result of each that ended.
class Results final : public engine::RoundObserver {
public:
    struct Game {
        std::uint32_t seed = 0;
        long frame = 0;      // the frame it ended in
        std::string result;  // the result record's fields: score, good hits, wrong shots, ending
    };
    void roundStarted(long, std::uint32_t seed) override { seed_ = seed; }
    void roundInput(long, const engine::InputEvent&) override {}
    void roundEnded(long frame, std::string_view result) override {
        ended.push_back({seed_, frame, std::string(result)});
    }
    std::vector<Game> ended;

private:
    std::uint32_t seed_ = 0;
};


/// The settings the game starts from: --settings read (never written), else a fresh store.
std::string startingSettings(const Options& options) {
    if (options.settingsPath.empty()) return {};
    engine::files::ReadResult read = engine::files::readRegularFile(options.settingsPath, kMaxSettingsBytes);
    return read.status == engine::files::ReadStatus::Ok ? std::move(read.bytes) : std::string();
}

std::string quotedOrNull(const std::string& word) { return word.empty() ? "null" : "\"" + word + "\""; }

/// {"score":..,"good_hits":..,"wrong_shots":..,"end":".."} from "score\thits\twrong\tending".
std::string resultJson(const std::string& result) {
    static const char* const kNames[] = {"score", "good_hits", "wrong_shots", "end"};
    std::string json;
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t tab = result.find('\t', start);
        const std::string field = result.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        json += std::string(",\"") + kNames[i] + "\":" + (i < 3 ? field : "\"" + field + "\"");
        start = tab == std::string::npos ? result.size() : tab + 1;
    }
    return json;
}

std::string verdictJson(const engine::ReplayHeader& header, long frames, const std::vector<Results::Game>& games) {
    const bool oneGame = header.oneGame();
    std::string json = "{\"rules\":" + quotedOrNull(header.rules) + ",\"version\":" + quotedOrNull(header.version) +
                       ",\"kind\":\"" + (oneGame ? "game" : "session") + "\",\"seed\":" +
                       std::to_string(oneGame ? *header.gameSeed : *header.seed) +
                       ",\"frames\":" + std::to_string(frames) + ",\"games\":[";
    for (std::size_t i = 0; i < games.size(); ++i) {
        if (i > 0) json += ',';
        json += "{\"seed\":" + std::to_string(games[i].seed) + ",\"frame\":" + std::to_string(games[i].frame) +
                resultJson(games[i].result) + "}";
    }
    return json + "]}";
}

}  // namespace

int runVerify(const Options& options, engine::Application& app) {
    const engine::ReplayHeader& header = options.replayHeader;
    if (!options.anyRules && !header.rules.empty() && header.rules != scenes::kRulesId) {
        std::cerr << "vantrell: --verify: " << options.verifyPath << " was recorded under rules " << header.rules
                  << ", and this game plays rules " << scenes::kRulesId << " (--any-rules verifies it anyway)\n";
        return 3;
    }
    if (!header.seed && !header.gameSeed) {
        std::cerr << "replay: " << options.verifyPath
                  << " names no seed (a seed or game-seed line); its games cannot be played again\n";
        return 2;
    }

    VerifyPlatform platform(options);
    engine::EngineConfig config;
    config.designFrame = design::kFrame;
    config.settingsBytes = startingSettings(options);
    config.seed = header.seed.value_or(0);
    engine::Engine engine(platform, config);
    NoServices quiet;
    quiet.serve(&engine);
    services::install(&quiet);
    Results results;
    engine.setRoundObserver(&results);
    if (options.gameSeed) engine.setNextRoundSeed(*options.gameSeed);

    ReplaySource replay(options.replayReader);
    std::vector<engine::InputEvent> input;
    int status = 0;
    if (!engine.launch(app)) {
        std::cerr << "vantrell: the game could not start\n";
        status = 1;
    }
    // As a headless replay runs: to the last event and kFramesAfterInput more; one game
    // ends with its result.
    long lastInputFrame = 0;
    while (status == 0) {
        const long frame = engine.frameNumber() + 1;
        if (replay.pending(frame)) lastInputFrame = frame;
        else if (frame > lastInputFrame + kFramesAfterInput) break;
        input.clear();
        replay.collect(frame, engine, input);
        if (!replay.error().empty()) {
            std::cerr << replay.error() << '\n';
            status = 2;
            break;
        }
        engine.frame(engine.animationInterval(), input, false);
        if (header.oneGame() && !results.ended.empty()) break;
    }
    if (status == 0) std::cout << verdictJson(header, engine.frameNumber(), results.ended) << '\n';
    services::install(nullptr);
    return status;
}

}  // namespace app
