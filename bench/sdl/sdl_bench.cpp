// One software frame of a play scene, drawn headless at 1024x768: a full-screen
// background and 25 visible sprites with soft edges, the way the game's frames
// look, drawn whole; and the same scene where only a few sprites move, drawn whole
// or only where it changed. The drawing is the same code as the windowed software path.
// And the fade's veil blended over a wide window and the margins' shaded backdrop, by SDL
// and by the game's own pixel writes.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/sdl/sdl_fill.h"
#include "platform/engine/sdl/sdl_platform.h"
#include "platform/engine/sdl/sdl_png.h"
#include "platform/engine/sdl/sdl_renderer.h"

namespace {

// The game's design frame: the view its scenes are laid out on.
constexpr engine::Size kDesignView{1024, 768};

namespace fs = std::filesystem;

/// Generated art: an opaque gradient background and a round sprite with a soft edge.
class GeneratedArt {
public:
    GeneratedArt() : folder_(fs::temp_directory_path() / ("vantrell-bench-sdl-" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
        write("background.png", 1024, 768, [](int x, int y) {
            return SDL_Color{Uint8(x / 4), Uint8(y / 3), 120, 255};
        });
        write("sprite.png", 128, 128, [](int x, int y) {
            const float d = std::hypot(float(x) - 63.5f, float(y) - 63.5f);
            const float alpha = std::clamp((62.0f - d) * 64.0f, 0.0f, 255.0f);
            return SDL_Color{220, Uint8(x * 2), Uint8(y * 2), Uint8(alpha)};
        });
    }
    ~GeneratedArt() { fs::remove_all(folder_); }
    std::string folder() const { return folder_.string(); }

private:
    template <class ColourAt>
    void write(const std::string& name, int width, int height, ColourAt colour) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const SDL_Color c = colour(x, y);
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                    SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
            }
        std::string png, why;
        engine::sdl::writePng(s, png, why);
        SDL_FreeSurface(s);
        std::ofstream((folder_ / name).string(), std::ios::binary) << png;
    }
    fs::path folder_;
};

struct Scene {
    std::unique_ptr<engine::Platform> platform;
    std::unique_ptr<engine::Surface> surface;
    engine::Texture background;
    std::vector<engine::Texture> sprites;
};

/// `changesOnly` false draws every frame whole.
Scene makeScene(const std::string& assetDir, engine::Size size, const std::string& backgroundFile,
                const std::vector<std::string>& spriteFiles, bool changesOnly = false) {
    engine::sdl::PlatformOptions options;
    options.assetDir = assetDir;
    options.size = size;
    options.sizeGiven = true;
    options.fit = engine::Fit::Stretch;  // the frame is exactly `size`
    Scene scene;
    scene.platform = engine::sdl::makeHeadlessPlatform(options);
    scene.surface = scene.platform->createSurface("bench", {}, kDesignView);
    engine::Renderer& r = scene.surface->renderer();
    r.setViewSize(kDesignView);  // the design view, stretched to the surface
    dynamic_cast<engine::sdl::SdlRenderer&>(r).setRedrawsChangesOnly(changesOnly);
    scene.background = r.loadImage(backgroundFile);
    for (const auto& file : spriteFiles) scene.sprites.push_back(r.loadImage(file));
    return scene;
}

/// Draws one frame: the background and 25 sprites spread over the field, at
/// their own size or fitted into 128 points, some mirrored, fading or tinted
/// when `effects`; the first `moving` of them move from frame to frame.
void drawFrame(Scene& scene, int frame, bool effects, bool fit = false, int moving = 25) {
    engine::Renderer& r = scene.surface->renderer();
    r.beginFrame();
    r.draw(scene.background, {0, 0, 1024, 768, 255, {}});
    for (int i = 0; i < 25; ++i) {
        const engine::Texture& t = scene.sprites[i % scene.sprites.size()];
        const float scale = fit ? 128.0f / float(std::max(t.width, t.height)) : 1.0f;
        const float w = float(t.width) * scale, h = float(t.height) * scale;
        const float x = float((i % 5) * 190 + 40 + (i < moving ? frame % 7 : 0)), y = float((i / 5) * 140 + 30);
        engine::Quad q{x, y, w, h, 255, {}};
        if (effects && i % 8 == 0) q.width = -w, q.x += w;
        if (effects && i % 5 == 1) q.opacity = 128;
        if (effects && i % 9 == 2) q.color = {255, 120, 120};
        r.draw(t, q);
    }
    r.endFrame();
}

void BM_SoftwareFrame(benchmark::State& state) {
    static GeneratedArt art;
    const auto width = float(state.range(0)), height = float(state.range(1));
    Scene scene = makeScene(art.folder(), {width, height}, "background.png", {"sprite.png"});
    int frame = 0;
    for (auto _ : state) drawFrame(scene, frame++, state.range(2) != 0);
    state.SetLabel(state.range(2) ? "25 sprites, some mirrored, fading, tinted" : "25 plain sprites");
}
BENCHMARK(BM_SoftwareFrame)->Args({1024, 768, 0})->Args({1024, 768, 1})->Args({2048, 1536, 0})->Unit(benchmark::kMillisecond);

/// The same frame with the game's own art, when it is there: at its own size as
/// the game draws it at 1024x768, or scaled down (SDL's slower scaling blits).
void BM_SoftwareFrameGameArt(benchmark::State& state) {
    const std::string assets = VANTRELL_SOURCE_ASSETS;
    const std::vector<std::string> robbers = {"Top_Killer.png", "Left_Killer.png", "Right_Killer.png",
                                              "Left_Top_Killer.png", "Right_Down_Killer.png", "Blood.png"};
    if (!fs::exists(fs::path(assets) / "Play_Area_Bg.png") || !fs::exists(fs::path(assets) / robbers[0])) {
        state.SkipWithError("the game's art is not in assets/");
        return;
    }
    Scene scene = makeScene(assets, {1024, 768}, "Play_Area_Bg.png", robbers);
    int frame = 0;
    for (auto _ : state) drawFrame(scene, frame++, false, state.range(0) != 0);
    state.SetLabel(state.range(0) ? "sprites scaled to 128 points" : "sprites at their own size");
}
BENCHMARK(BM_SoftwareFrameGameArt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// A frame of play: of the 25 sprites, 3 move (robbers walking, a popup rising), the
/// rest stand. Drawn whole, and drawn only where it changed as the game draws it.
void BM_SoftwareFrameFewMoving(benchmark::State& state) {
    static GeneratedArt art;
    const bool changesOnly = state.range(0) != 0;
    Scene scene = makeScene(art.folder(), kDesignView, "background.png", {"sprite.png"}, changesOnly);
    int frame = 0;
    for (auto _ : state) drawFrame(scene, frame++, true, false, 3);
    state.SetLabel(changesOnly ? "3 of 25 sprites move, only what changed" : "3 of 25 sprites move, whole");
}
BENCHMARK(BM_SoftwareFrameFewMoving)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The fade's veil over a 1600x900 window's pixels: SDL's blended fill, and the game's own
// (sdl_fill.h), which gives the same pixels.
void BM_FadeVeil(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1600, 900, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const bool own = state.range(0) == 1;
    std::uint8_t opacity = 1;
    for (auto _ : state) {
        opacity = std::uint8_t(opacity % 254 + 1);
        if (own) {
            engine::sdl::blendFill(*surface, {0, 0, 1600, 900}, {0, 0, 0}, opacity);
        } else {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, opacity);
            SDL_RenderFillRect(renderer, nullptr);
            SDL_RenderFlush(renderer);
        }
        benchmark::DoNotOptimize(surface->pixels);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_FadeVeil)->ArgName("own")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The margins of a 1920x1080 window, two strips of 240x1080 of the backdrop shaded as they
// are copied: by SDL (colour modulation), and by the game's own copy, which gives the same pixels.
void BM_MarginShade(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* strips = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 480, 1080);
    SDL_SetTextureBlendMode(strips, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(strips, 196, 196, 196);
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(strips, nullptr, &pixels, &pitch);
    SDL_UnlockTexture(strips);
    const bool own = state.range(0) == 1;
    const SDL_Rect parts[] = {{0, 0, 240, 1080}, {240, 0, 240, 1080}};
    const SDL_Rect places[] = {{0, 0, 240, 1080}, {1680, 0, 240, 1080}};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            if (own)
                engine::sdl::shadedCopy({pixels, pitch}, SDL_PIXELFORMAT_ARGB8888, {parts[i].x, 0}, *surface, places[i],
                                        places[i], {196, 196, 196});
            else
                SDL_RenderCopy(renderer, strips, &parts[i], &places[i]);
        }
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(surface->pixels);
    }
    SDL_DestroyTexture(strips);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_MarginShade)->ArgName("own")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The score board's panel in the board's first frame at 1920x1080: a translucent 640x560
// picture stretched to 900x788 and blended, by SDL and by the game's own stretch.
void BM_PanelStretch(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* panel = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, 640, 560);
    SDL_SetTextureBlendMode(panel, SDL_BLENDMODE_BLEND);
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(panel, nullptr, &pixels, &pitch);
    for (int i = 0; i < 640 * 560; ++i) static_cast<std::uint32_t*>(pixels)[i] = std::uint32_t(i) * 2654435761u;
    SDL_UnlockTexture(panel);
    const bool own = state.range(0) == 1;
    const SDL_Rect at{510, 146, 900, 788};
    for (auto _ : state) {
        if (own)
            engine::sdl::blendedStretch({pixels, pitch}, SDL_PIXELFORMAT_ABGR8888, 640, 560, *surface, at, {255, 255, 255},
                                        255);
        else
            SDL_RenderCopy(renderer, panel, nullptr, &at);
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(surface->pixels);
    }
    SDL_DestroyTexture(panel);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_PanelStretch)->ArgName("own")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
