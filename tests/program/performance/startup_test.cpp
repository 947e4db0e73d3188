// Start-up loads only what the menu shows: the play area's images are decoded when
// a game is made, after the menu's first frame. And no image is decoded twice,
// however often the scenes come and go.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/autoplay.h"
#include "platform/engine/engine.h"
#include "platform/services/services.h"
#include "scenes/game_globals.h"
#include "scenes/play_area/play_area.h"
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

class LoadLogPlatform final : public engine::Platform {
public:
    std::unique_ptr<engine::Surface> createSurface(const std::string&, const engine::SurfaceAttributes&,
                                                   engine::Size) override {
        struct Surface final : engine::Surface {
            explicit Surface(LoadLog& r) : log(r) {}
            engine::Renderer& renderer() override { return log; }
            engine::Size visibleSize() const override { return {1024, 768}; }
            LoadLog& log;
        };
        return std::make_unique<Surface>(renderer);
    }
    engine::AudioBackend& audio() override { return silent; }
    bool setClipboardText(const std::string&) override { return false; }
    LoadLog renderer;
    engine::SilentAudio silent;
};

TEST(StartUp, TheMenuIsDrawnBeforeThePlayAreasImagesAreDecodedAndNoImageTwice) {
    LoadLogPlatform platform;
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
