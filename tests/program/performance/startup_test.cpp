// Start-up loads only what the menu shows: the play area's images are decoded when
// a game is made, after the menu's first frame. And no image is decoded twice,
// however often the scenes come and go. Each scene's first frame draws only pictures
// that were asked for ahead, for it, and so does the board of a long game.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/autoplay.h"
#include "platform/engine/engine.h"
#include "platform/services/services.h"
#include "scenes/game_globals.h"
#include "scenes/play_area/play_area.h"
#include "scenes/scene_flow.h"
#include "tests/helpers/game_fixture.h"

namespace {

/// The null renderer, remembering every image it is asked to decode.
class LoadLog final : public engine::Renderer {
public:
    engine::Texture loadImage(const std::string& file) override {
        loads.push_back(file);
        return sizes.loadImage(file);
    }
    engine::Texture placeholder() override { return sizes.placeholder(); }
    engine::Texture makeText(const std::string& font, int size, const std::string& text) override {
        return sizes.makeText(font, size, text);
    }
    void releaseTexture(const engine::Texture&) override {}
    void setViewSize(engine::Size) override {}
    void beginFrame() override {}
    void draw(const engine::Texture&, const engine::Quad&) override {}
    void fill(engine::Color3, std::uint8_t) override {}
    void endFrame() override { ++frames; }
    bool saveFrame(const std::string&, std::string*) override { return false; }

    engine::NullRenderer sizes;  // the real images' sizes, so touches land as in the game
    std::vector<std::string> loads;
    int frames = 0;
};

/// A 1024x768 platform drawing with a logging renderer of type R, with no sound.
template <class R>
class LogPlatform final : public engine::Platform {
public:
    std::unique_ptr<engine::Surface> createSurface(const std::string&, const engine::SurfaceAttributes&,
                                                   engine::Size) override {
        struct Surface final : engine::Surface {
            explicit Surface(R& r) : log(r) {}
            engine::Renderer& renderer() override { return log; }
            engine::Size visibleSize() const override { return {1024, 768}; }
            R& log;
        };
        return std::make_unique<Surface>(renderer);
    }
    engine::AudioBackend& audio() override { return silent; }
    bool setClipboardText(const std::string&) override { return false; }
    R renderer;
    engine::SilentAudio silent;
};

/// The null renderer, keeping what a texture cache keeps of the pictures prepared ahead:
/// a prepared picture stays until it is drawn, unless a scene is asked for in a later
/// tick (it was for another scene). It names each picture the first frame after a scene
/// change draws without its having been prepared: one the frame loop would decode.
class PreparedLog final : public engine::Renderer {
public:
    engine::Texture loadImage(const std::string& file) override {
        engine::Texture texture = sizes.loadImage(file);
        files[texture.id] = file;
        return texture;
    }
    engine::Texture placeholder() override { return sizes.placeholder(); }
    engine::Texture makeText(const std::string& font, int size, const std::string& text) override {
        return sizes.makeText(font, size, text);
    }
    void releaseTexture(const engine::Texture&) override {}
    void setViewSize(engine::Size) override {}
    void prepareImage(const engine::Texture& texture) override { wanted[texture.id] = prepared[texture.id] = ticks; }
    void newSceneAsked() override {
        std::erase_if(wanted, [&](const auto& w) { return w.second != ticks; });
        askedTick = ticks;
    }
    void letGoOfUnusedImages() override { firstFrame = true; }
    void idle() override { ++ticks; }
    void beginFrame() override { ++ticks; }
    void draw(const engine::Texture& texture, const engine::Quad& q) override {
        // A text, or a picture that does not show: not decoded for this draw.
        const bool outside = q.width <= 0 || q.height <= 0 || q.x >= 1024 || q.y >= 768 || q.x + q.width <= 0 ||
                             q.y + q.height <= 0;
        if (!files.count(texture.id) || q.opacity == 0 || outside) return;
        // Kept: prepared and not drawn since, or prepared for this scene (the old one may have drawn it since).
        const bool kept = wanted.count(texture.id) || (prepared.count(texture.id) && prepared[texture.id] >= askedTick);
        if (firstFrame && !kept) coldThisFrame.push_back(files[texture.id]);
        wanted.erase(texture.id);
    }
    void fill(engine::Color3, std::uint8_t) override {}
    void endFrame() override { firstFrame = false; }
    bool saveFrame(const std::string&, std::string*) override { return false; }

    engine::NullRenderer sizes;
    std::map<int, std::string> files;
    std::map<int, long> wanted;    // prepared and not drawn since: the tick it was asked for in
    std::map<int, long> prepared;  // the tick each was last asked for in
    long ticks = 0, askedTick = 0;
    bool firstFrame = false;
    std::vector<std::string> coldThisFrame;  // drawn in a scene's first frame, not prepared
    std::set<std::string> notPrepared;       // each with the scene it was drawn in
};

TEST(ScenePictures, EachScenesFirstFrameDrawsOnlyPicturesPreparedForIt) {
    LogPlatform<PreparedLog> platform;
    testing_support::declareImageSizes(platform.renderer.sizes, VANTRELL_TEST_ASSETS);
    services::RecordingServices recorded;
    services::install(&recorded);
    MUSIC = 1;
    {
        engine::Engine eng(platform, {});
        AppDelegate app;
        ASSERT_TRUE(eng.launch(app));
        std::string scene = "the menu at start";
        // The built-in player: Play, a game, its board, Try again, a game, its board; then
        // the board's main-menu button.
        app::Autoplay player;
        std::vector<engine::InputEvent> input;
        int boards = 0;
        bool toMenu = false, backHome = false;
        const engine::Scene* last = eng.runningScene();
        for (long frame = 1; frame < 60 * 60 * 6 && !backHome; ++frame) {
            input.clear();
            const auto* game = dynamic_cast<const Play_Area*>(last->children().front().get());
            if (game && game->Score_Menu && !toMenu && boards == 2 && eng.isPaused()) {
                const engine::Vec2 at = game->Main_Menu_Btn->worldPosition();
                input.push_back({engine::InputEvent::Kind::Began, 1, at});
                input.push_back({engine::InputEvent::Kind::Ended, 1, at});
                toMenu = true;
            } else if (!toMenu) {
                player.collect(frame, eng, input);
            }
            eng.frame(testing_support::kFrame, input, true);
            if (eng.runningScene() != last) {  // the old scene, and `game` with it, is gone
                last = eng.runningScene();
                const bool menu = !dynamic_cast<const Play_Area*>(last->children().front().get());
                scene = menu ? "the menu from the board" : boards == 0 ? "the game from Play" : "the game from Try again";
                backHome = menu;
            } else if (game && game->Score_Menu && eng.isPaused() && scene.find("board") == std::string::npos) {
                scene = "the board " + std::to_string(++boards);
            }
            for (const std::string& file : platform.renderer.coldThisFrame) platform.renderer.notPrepared.insert(scene + ": " + file);
            platform.renderer.coldThisFrame.clear();
        }
        ASSERT_TRUE(backHome) << "the built-in player never reached the second board";
    }
    services::install(nullptr);
    EXPECT_TRUE(platform.renderer.notPrepared.empty()) << testing::PrintToString(platform.renderer.notPrepared);
}

/// The null renderer, keeping what a texture cache keeps of its pictures over a long game:
/// each one drawn or prepared within the last 300 drawn frames (the cache's kIdleFrames).
/// It names each picture a frame draws that it does not keep: one the frame loop would decode.
class IdleLog final : public engine::Renderer {
public:
    static constexpr long kIdleFrames = 300;
    engine::Texture loadImage(const std::string& file) override {
        engine::Texture texture = sizes.loadImage(file);
        files[texture.id] = file;
        return texture;
    }
    engine::Texture placeholder() override { return sizes.placeholder(); }
    engine::Texture makeText(const std::string& font, int size, const std::string& text) override {
        return sizes.makeText(font, size, text);
    }
    void releaseTexture(const engine::Texture&) override {}
    void setViewSize(engine::Size) override {}
    void prepareImage(const engine::Texture& texture) override { kept[texture.id] = frames; }
    void beginFrame() override {
        ++frames;
        coldThisFrame.clear();
    }
    void draw(const engine::Texture& texture, const engine::Quad& q) override {
        if (!files.count(texture.id) || q.opacity == 0 || q.width <= 0 || q.height <= 0) return;
        const auto held = kept.find(texture.id);
        if (held == kept.end() || frames - held->second > kIdleFrames) coldThisFrame.push_back(files[texture.id]);
        kept[texture.id] = frames;
    }
    void fill(engine::Color3, std::uint8_t) override {}
    void endFrame() override {}
    bool saveFrame(const std::string&, std::string*) override { return false; }

    engine::NullRenderer sizes;
    std::map<int, std::string> files;
    std::map<int, long> kept;  // the drawn frame each was last drawn or prepared in
    long frames = 0;
    std::vector<std::string> coldThisFrame;
};

/// Lets the built-in player play on well past the time the game last asked for the
/// pictures it prepared at its start. The play area then: null when Play was never
/// pressed, at its board when the player's game ended first.
const Play_Area* playWellIntoAGame(engine::Engine& eng, const IdleLog& log) {
    app::Autoplay player;
    std::vector<engine::InputEvent> input;
    const Play_Area* area = nullptr;
    for (long frame = 1; frame < 60 * 60 * 5 && !(area && log.frames > 2 * IdleLog::kIdleFrames); ++frame) {
        input.clear();
        player.collect(frame, eng, input);
        eng.frame(testing_support::kFrame, input, true);
        area = dynamic_cast<const Play_Area*>(eng.runningScene()->children().front().get());
        if (area && area->Score_Menu) break;
    }
    return area;
}

TEST(ScenePictures, TheBoardOfAGameEndedByWrongShotsLongAfterItsStartFindsItsPicturesKept) {
    LogPlatform<IdleLog> platform;
    testing_support::declareImageSizes(platform.renderer.sizes, VANTRELL_TEST_ASSETS);
    services::RecordingServices recorded;
    services::install(&recorded);
    MUSIC = 1;
    {
        engine::Engine eng(platform, {});
        AppDelegate app;
        ASSERT_TRUE(eng.launch(app));
        // Well into a game (the dimming among what it asked for at its start has gone);
        // then three wrong shots end it, each where no robber stands.
        const Play_Area* area = playWellIntoAGame(eng, platform.renderer);
        ASSERT_NE(area, nullptr) << "the built-in player never pressed Play";
        ASSERT_FALSE(area->Score_Menu) << "the built-in player's game ended before the test's";
        ASSERT_GT(platform.renderer.frames, 2 * IdleLog::kIdleFrames) << "the built-in player's game was short";
        auto step = [&](engine::InputEvent event) {
            eng.frame(testing_support::kFrame, std::vector<engine::InputEvent>{event}, true);
        };
        step({engine::InputEvent::Kind::Cancelled, 0, {}});  // the player's finger, if down
        for (int shot = 0; shot < 20 && area->Negative_Count < 3; ++shot) {
            int empty = 0;
            while (empty + 1 < Play_Area::kDirections && area->Robber_Stands(Play_Area::Direction(empty))) ++empty;
            const engine::Vec2 at = area->Killer_4[empty]->position();
            step({engine::InputEvent::Kind::Began, 1, at});
            step({engine::InputEvent::Kind::Ended, 1, at});
        }
        for (int i = 0; i < 60 && !area->Score_Menu; ++i) eng.frame(testing_support::kFrame, {}, true);
        ASSERT_NE(area->Score_Menu, nullptr) << "the third wrong shot did not bring the board";
        ASSERT_TRUE(area->Pause_Bg->isVisible());
        EXPECT_TRUE(platform.renderer.coldThisFrame.empty())
            << "the board's first frame decodes " << testing::PrintToString(platform.renderer.coldThisFrame);
    }
    services::install(nullptr);
}

TEST(ScenePictures, TheFingerThatPausesHasThePausesPicturesDecodedBeforeItLifts) {
    LogPlatform<IdleLog> platform;
    testing_support::declareImageSizes(platform.renderer.sizes, VANTRELL_TEST_ASSETS);
    services::RecordingServices recorded;
    services::install(&recorded);
    MUSIC = 1;
    {
        engine::Engine eng(platform, {});
        AppDelegate app;
        ASSERT_TRUE(eng.launch(app));
        // Well into a game: what the game asked for at its start has gone.
        const Play_Area* area = playWellIntoAGame(eng, platform.renderer);
        ASSERT_TRUE(area && area->Is_In_Play()) << "the built-in player's game was short";
        auto step = [&](std::vector<engine::InputEvent> events) { eng.frame(testing_support::kFrame, events, true); };
        step({{engine::InputEvent::Kind::Cancelled, 0, {}}});  // the player's finger, if down
        const engine::Vec2 at = area->Start_Img->position();
        step({{engine::InputEvent::Kind::Began, 1, at}});
        for (int i = 0; i < 5; ++i) step({});
        step({{engine::InputEvent::Kind::Ended, 1, at}});
        ASSERT_TRUE(area->Pause_Bg->isVisible()) << "the lift did not pause";
        EXPECT_TRUE(platform.renderer.coldThisFrame.empty())
            << "the pause's first frame decodes " << testing::PrintToString(platform.renderer.coldThisFrame);
    }
    services::install(nullptr);
}

TEST(StartUp, TheMenuIsDrawnBeforeThePlayAreasImagesAreDecodedAndNoImageTwice) {
    LogPlatform<LoadLog> platform;
    testing_support::declareImageSizes(platform.renderer.sizes, VANTRELL_TEST_ASSETS);
    services::RecordingServices recorded;
    services::install(&recorded);
    MUSIC = 1;
    {
        engine::Engine eng(platform, {});
        AppDelegate app;
        ASSERT_TRUE(eng.launch(app));
        eng.frame(testing_support::kFrame, {}, true);
        ASSERT_EQ(platform.renderer.frames, 1);
        const auto& loads = platform.renderer.loads;
        EXPECT_FALSE(loads.empty());
        EXPECT_EQ(std::count(loads.begin(), loads.end(), "Play_Area_Bg.png"), 0)
            << "the menu's first frame came after the play area's images";

        // Games and boards come and go: menu, play, board, try again, ...
        app::Autoplay player;
        std::vector<engine::InputEvent> input;
        int games = 0;
        const engine::Scene* last = eng.runningScene();
        for (long frame = 2; frame < 60 * 60 * 4 && games < 3; ++frame) {
            input.clear();
            player.collect(frame, eng, input);
            eng.frame(testing_support::kFrame, input, true);
            if (eng.runningScene() != last) {
                last = eng.runningScene();
                const auto* scene = eng.runningScene();
                games += !scene->children().empty() && dynamic_cast<const Play_Area*>(scene->children().front().get());
            }
        }
        EXPECT_GE(games, 2) << "the built-in player got past a score board";
        std::map<std::string, int> times;
        for (const auto& file : loads) ++times[file];
        for (const auto& [file, n] : times) EXPECT_EQ(n, 1) << file;
        EXPECT_EQ(times.count("Play_Area_Bg.png"), 1u);
    }
    services::install(nullptr);
}

}  // namespace
