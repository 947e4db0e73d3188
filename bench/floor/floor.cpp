// The floor: a plain SDL2 program with no engine that shows the play scene the way
// the game's --benchmark plays it, and prints the same one line of figures. It is
// the yardstick for the game: the least this stack costs to show the same picture.
//
// It loads the images the play area loads, lays out the same 99 sprites (the same
// ones shown, the same ones hidden, in the same drawing order: floor_layout.h, which
// a test holds against the game) and plays the opening pace of a game: every 2.5 s
// a robber slides in from a random side for 0.1 s, and a little later it is shot:
// the cop turns, the muzzle flash blinks, blood shows, a points popup rises for
// 0.5 s and the score changes. A frame is
// drawn only when its picture changed, at a 60 fps cap. After the measured seconds
// it shows the pause menu and waits for input, as a paused game does.
//
//   vantrell_floor [SECONDS] [--renderer auto|gpu|software] [--assets DIR]

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/process_figures.h"
#include "bench/floor/floor_layout.h"

namespace {

namespace figures = process_figures;

constexpr int kWidth = 1024, kHeight = 768;  // the design screen, drawn at scale 1
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kMaxIdleSeconds = 5.0;

// --- the scene ----------------------------------------------------------------------

using floor_layout::kSides;
using floor_layout::Point;
using floor_layout::Role;

struct Sprite {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    Point at{};  // centre, y up
    float scale = 1;
    bool visible = true;
    Uint8 opacity = 255;
    int z = 0;
    int order = 0;  // equal z: the order made
};

class Images {
public:
    Images(SDL_Renderer* renderer, std::string folder) : renderer_(renderer), folder_(std::move(folder)) {}
    ~Images() {
        for (auto& [name, texture] : loaded_) SDL_DestroyTexture(texture);
    }
    SDL_Texture* get(const std::string& name) {
        for (auto& [loadedName, texture] : loaded_)
            if (loadedName == name) return texture;
        SDL_Texture* texture = IMG_LoadTexture(renderer_, (folder_ + "/" + name).c_str());
        if (!texture) std::fprintf(stderr, "floor: cannot load %s (%s)\n", name.c_str(), IMG_GetError());
        loaded_.emplace_back(name, texture);
        return texture;
    }

private:
    SDL_Renderer* renderer_;
    std::string folder_;
    std::vector<std::pair<std::string, SDL_Texture*>> loaded_;
};

class Scene {
public:
    Scene(SDL_Renderer* renderer, Images& images) : renderer_(renderer), images_(images) {}

    /// A sprite of an image file; no image for a text line, whose texture comes later.
    int add(const char* image, Point at, float scale, int z, bool shown) {
        Sprite s;
        s.texture = image ? images_.get(image) : nullptr;
        if (s.texture) SDL_QueryTexture(s.texture, nullptr, nullptr, &s.width, &s.height);
        s.at = at;
        s.scale = scale;
        s.z = z;
        s.visible = shown;
        s.order = int(sprites_.size());
        sprites_.push_back(s);
        sorted_ = false;
        return s.order;
    }
    Sprite& operator[](int i) { return sprites_[i]; }
    int size() const { return int(sprites_.size()); }

    void draw() {
        if (!sorted_) {
            drawOrder_.resize(sprites_.size());
            for (std::size_t i = 0; i < sprites_.size(); ++i) drawOrder_[i] = int(i);
            std::stable_sort(drawOrder_.begin(), drawOrder_.end(),
                             [&](int a, int b) { return sprites_[a].z < sprites_[b].z; });
            sorted_ = true;
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        for (int i : drawOrder_) {
            const Sprite& s = sprites_[i];
            if (!s.visible || s.opacity == 0 || !s.texture || s.scale == 0) continue;
            const float w = float(s.width) * s.scale, h = float(s.height) * s.scale;
            const SDL_Rect to{int(std::lround(s.at.x - w / 2)), int(std::lround(float(kHeight) - s.at.y - h / 2)),
                              int(std::lround(w)), int(std::lround(h))};
            SDL_SetTextureAlphaMod(s.texture, s.opacity);
            SDL_RenderCopy(renderer_, s.texture, nullptr, &to);
        }
    }

private:
    SDL_Renderer* renderer_;
    Images& images_;
    std::vector<Sprite> sprites_;
    std::vector<int> drawOrder_;
    bool sorted_ = false;
};

/// The play scene and its opening pace, one frame at a time.
class Play {
public:
    Play(SDL_Renderer* renderer, Images& images, TTF_Font* font)
        : renderer_(renderer), images_(images), font_(font), scene_(renderer, images) {
        for (const floor_layout::Placed& p : floor_layout::playScene()) {
            const int i = scene_.add(p.image, p.at, p.scale, p.z, p.shown);
            switch (p.role) {
                case Role::Still: break;
                case Role::PauseBg: pauseBg_ = i; break;
                case Role::Score: score_ = i; break;
                case Role::CopIdle: copIdle_ = i; break;
                case Role::Pose: pose_[p.side] = i; break;
                case Role::Robber: robber_[p.set][p.side] = i; break;
                case Role::Blood: blood_[p.side] = i; break;
                case Role::Flash: flash_[p.side] = i; break;
            }
        }
        setScore(0);
    }
    ~Play() {
        if (scoreText_) SDL_DestroyTexture(scoreText_);
    }

    /// Advances one frame; true when the picture changed.
    bool step() {
        ++frame_;
        bool changed = false;
        // A robber every 2.5 s, from the first second after the fade.
        if (frame_ % kCycle == 0) {
            side_ = int(nextRandom() % 8);
            Sprite& robber = scene_[robber_[0][side_]];
            robber.at = kSides[side_].robberStart;
            robber.visible = true;
            entered_ = frame_;
            changed = true;
        }
        if (entered_ >= 0) {
            const long t = frame_ - entered_;
            if (t >= 1 && t <= kEntryFrames) {
                const float f = float(t) / float(kEntryFrames);
                const Point from = kSides[side_].robberStart, to = kSides[side_].stop;
                scene_[robber_[0][side_]].at = {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
                changed = true;
            }
            if (t == kShotAfter) {
                shoot(side_);
                changed = true;
            }
        }
        if (shot_ >= 0) changed = animateShot(frame_ - shot_) || changed;
        return changed;
    }

    /// Shows the pause menu over the frozen game.
    void pause() {
        scene_[pauseBg_].visible = true;
        for (const floor_layout::Placed& p : floor_layout::pauseMenu())
            scene_.add(p.image, p.at, p.scale, p.z, p.shown);
    }

    void draw() { scene_.draw(); }

private:
    static constexpr long kCycle = 150;
    static constexpr long kEntryFrames = 6;
    static constexpr long kShotAfter = 20;
    static constexpr long kFlashFrames = 18;
    static constexpr long kBloodFrames = 18;
    static constexpr long kPopupFrames = 30;

    std::uint32_t nextRandom() {
        random_ = random_ * 1664525u + 1013904223u;
        return random_ >> 8;
    }

    void setScore(int score) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d", score);
        if (scoreText_) SDL_DestroyTexture(scoreText_);
        scoreText_ = nullptr;
        Sprite& label = scene_[score_];
        if (SDL_Surface* rendered = font_ ? TTF_RenderUTF8_Blended(font_, text, SDL_Color{0, 0, 0, 255}) : nullptr) {
            scoreText_ = SDL_CreateTextureFromSurface(renderer_, rendered);
            label.width = rendered->w;
            label.height = rendered->h;
            SDL_FreeSurface(rendered);
        }
        label.texture = scoreText_;
    }

    void shoot(int d) {
        shotSide_ = d;
        shot_ = frame_;
        Sprite& robber = scene_[robber_[0][d]];
        robber.visible = false;
        robber.at = kSides[d].robberStart;
        scene_[copIdle_].visible = false;
        for (int p = 0; p < 8; ++p) scene_[pose_[p]].visible = p == d;
        for (int b = 0; b < 8; ++b) scene_[blood_[b]].visible = b == d;
        scene_[blood_[d]].scale = 1;
        scene_[flash_[d]].visible = true;
        popup_ = scene_.add("5_points.png", kSides[d].zone, 1, 10, true);
        popupFrom_ = kSides[d].zone;
        score_value_ += 5;
        setScore(score_value_);
    }

    bool animateShot(long t) {
        bool changed = false;
        const int d = shotSide_;
        const long flashFrames = d == 0 ? 12 : kFlashFrames;
        if (t >= 1 && t < flashFrames) {
            // Two blinks: hidden in the first half of each, shown in the second.
            const float u = float(t) / float(flashFrames), within = std::fmod(u, 0.5f);
            const bool show = within > 0.25f;
            changed = scene_[flash_[d]].visible != show;
            scene_[flash_[d]].visible = show;
        } else if (t == flashFrames) {
            scene_[flash_[d]].visible = false;
            changed = true;
        }
        if (t > 12 && t < kBloodFrames) {
            scene_[blood_[d]].scale = 1.0f + 0.1f * float(t - 12) / 18.0f;
            changed = true;
        } else if (t == kBloodFrames) {
            scene_[blood_[d]].visible = false;
            changed = true;
        }
        if (t >= 1 && t <= kPopupFrames) {
            Sprite& popup = scene_[popup_];
            popup.at = {popupFrom_.x, popupFrom_.y + 51.0f * float(t) / float(kPopupFrames)};
            if (t == kPopupFrames) popup.opacity = 0;
            changed = true;
        }
        return changed;
    }

    SDL_Renderer* renderer_;
    Images& images_;
    TTF_Font* font_;
    Scene scene_;
    int pauseBg_ = 0, score_ = 0, copIdle_ = 0, popup_ = 0;
    int pose_[8] = {}, robber_[3][8] = {}, blood_[8] = {}, flash_[8] = {};
    SDL_Texture* scoreText_ = nullptr;
    int score_value_ = 0;
    long frame_ = 60;  // the fade into the play area has passed
    long entered_ = -1, shot_ = -1;
    int side_ = 0, shotSide_ = 0;
    Point popupFrom_{};
    std::uint32_t random_ = 1;
};

// --- the drawing path ----------------------------------------------------------------

bool softwareRasterizer(const char* glRenderer) {
    std::string lower = glRenderer ? glRenderer : "";
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* cpu : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast", "lavapipe"})
        if (lower.find(cpu) != std::string::npos) return true;
    return false;
}

bool gpuDevice() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    const char* path = "software";
};

/// The same choice as the game's: the accelerated renderer on a real GPU, else SDL's
/// software renderer writing straight into the window's framebuffer.
Window openWindow(const std::string& requested) {
    Window w;
    if (requested == "gpu" || (requested == "auto" && gpuDevice())) {
        w.window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                    SDL_WINDOW_OPENGL);
        if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        SDL_RendererInfo info{};
        const bool accelerated = w.renderer && SDL_GetRendererInfo(w.renderer, &info) == 0 &&
                                 std::strcmp(info.name, "software") != 0;
        bool keep = accelerated && requested == "gpu";
        if (accelerated && requested == "auto") {
            using GetString = const unsigned char* (*)(unsigned int);
            void* address = SDL_GL_GetProcAddress("glGetString");
            GetString getString;
            std::memcpy(&getString, &address, sizeof getString);
            keep = address && !softwareRasterizer(reinterpret_cast<const char*>(getString(0x1F01)));
        }
        if (keep) {
            w.path = "gpu";
            return w;
        }
        if (w.renderer) SDL_DestroyRenderer(w.renderer);
        if (w.window) SDL_DestroyWindow(w.window);
        w = {};
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w.window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    return w;
}

/// Handles the window's events; false when it was asked to close.
bool pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    std::string renderer = "auto";
    std::string assets = VANTRELL_SOURCE_ASSETS;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--renderer" && i + 1 < argc) renderer = argv[++i];
        else if (arg == "--assets" && i + 1 < argc) assets = argv[++i];
        else if (arg[0] >= '0' && arg[0] <= '9') seconds = std::strtod(arg.c_str(), nullptr);
        else {
            std::fprintf(stderr, "usage: %s [SECONDS] [--renderer auto|gpu|software] [--assets DIR]\n", argv[0]);
            return 2;
        }
    }
    if (renderer != "auto" && renderer != "gpu" && renderer != "software") {
        std::fprintf(stderr, "floor: --renderer: expected auto, gpu or software\n");
        return 2;
    }

    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 2;
    }
    IMG_Init(IMG_INIT_PNG);
    Window window = openWindow(renderer);
    if (!window.renderer) {
        std::fprintf(stderr, "floor: cannot open a window (%s)\n", SDL_GetError());
        return 2;
    }
    TTF_Font* font = TTF_OpenFont((assets + "/COASBL_.TTF").c_str(), 30);
    figures::Figures result;
    result.renderer = window.path;
    {
        Images images(window.renderer, assets);
        Play play(window.renderer, images, font);
        play.draw();
        SDL_RenderPresent(window.renderer);
        result.startupMs = figures::secondsSinceStart() * 1000.0;

        using Clock = std::chrono::steady_clock;
        const auto frameLength = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
        const double start = figures::now(), startCpu = figures::cpuSeconds();
        auto deadline = Clock::now() + frameLength;
        bool open = true;
        while (open && figures::now() - start < seconds) {
            open = pollEvents();
            ++result.frames;
            if (play.step()) {
                play.draw();
                SDL_RenderPresent(window.renderer);
                ++result.drawn;
            }
            const auto after = Clock::now();
            if (after < deadline) std::this_thread::sleep_until(deadline);
            else if (after - deadline > frameLength) deadline = after;
            deadline += frameLength;
        }
        const double wall = figures::now() - start;
        const double cpuMs = (figures::cpuSeconds() - startCpu) * 1000.0;
        result.cpuMsPerFrame = cpuMs / double(std::max(1L, result.frames));
        result.cpuMsPerDrawnFrame = cpuMs / double(std::max(1L, result.drawn));
        result.framesPerSecond = double(result.frames) / wall;

        // Paused: the menu is drawn once, then nothing happens until input comes.
        play.pause();
        play.draw();
        SDL_RenderPresent(window.renderer);
        const double idleSeconds = std::min(kMaxIdleSeconds, seconds / 2);
        const double idleStart = figures::now(), idleCpu = figures::cpuSeconds();
        while (open) {
            const double left = idleSeconds - (figures::now() - idleStart);
            if (left <= 0) break;
            SDL_WaitEventTimeout(nullptr, int(std::ceil(left * 1000.0)));
            open = pollEvents();
        }
        result.idleCpuPercent = (figures::cpuSeconds() - idleCpu) / (figures::now() - idleStart) * 100.0;
        result.peakRssMb = figures::peakRssMb();
    }
    if (font) TTF_CloseFont(font);
    SDL_DestroyRenderer(window.renderer);
    SDL_DestroyWindow(window.window);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    std::printf("%s\n", figures::line(result).c_str());
    return 0;
}
