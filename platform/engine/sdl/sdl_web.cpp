#include "platform/engine/sdl/sdl_web.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/sdl/sdl_audio.h"
#include "platform/engine/sdl/sdl_input.h"
#include "platform/engine/sdl/sdl_renderer.h"
#include "platform/engine/sdl/sdl_view.h"

namespace engine::sdl {

namespace {

// The page's storage.js keeps the settings files in the browser's storage: why the one at
// `path` cannot be read from there, and keeping it there at once (why it could not).
// Both answer a string made with malloc, empty when all is well.
EM_JS(char*, browserSettingsUnreadable, (const char* path), {
    return stringToNewUTF8(Module.settingsUnreadable ? Module.settingsUnreadable(UTF8ToString(path)) : "");
});
EM_JS(char*, keepInBrowserStorage, (const char* path), {
    return stringToNewUTF8(Module.keepSettingsFile ? Module.keepSettingsFile(UTF8ToString(path)) : "");
});

/// A string an EM_JS function made, freed.
std::string takeString(char* made) {
    std::string text = made ? made : "";
    std::free(made);
    return text;
}

// Counts the frames shown (the benchmark reads Module.framesShown); the first one takes
// the page's loading cover away.
EM_JS(void, noteFrameShown, (), {
    Module.framesShown = (Module.framesShown || 0) + 1;
    if (Module.framesShown === 1 && Module.onFirstFrame) Module.onFirstFrame();
});

// True while the page asks for the phone to be turned (Module.pageAway, kept by the page).
EM_JS(int, pageAsksToTurn, (), { return Module.pageAway ? 1 : 0; });

// True while the play area's files are still on their way (Module.assetsArriving, kept
// by the page); the page hears when a touch or key starts to wait for them.
EM_JS(int, assetsStillArriving, (), { return Module.assetsArriving ? 1 : 0; });
EM_JS(void, noteInputHeld, (), {
    if (Module.onInputHeld) Module.onInputHeld();
});

// Files the page fetches after the first frame (the menu's music), by asset name in
// Module.lateFiles, kept by the page: true while on the way, the reason once it failed;
// a file not named there is in the game's files. The reason is a string made with malloc.
EM_JS(int, lateFileOnItsWay, (const char* name), {
    return Module.lateFiles && Module.lateFiles[UTF8ToString(name)] === true ? 1 : 0;
});
EM_JS(char*, lateFileFailure, (const char* name), {
    var state = Module.lateFiles ? Module.lateFiles[UTF8ToString(name)] : undefined;
    return stringToNewUTF8(state === undefined || state === true ? "" : String(state));
});

SdlAudio::Arrival arrivalOf(const std::string& file) {
    if (lateFileOnItsWay(file.c_str())) return {SdlAudio::Arrival::State::OnItsWay, ""};
    std::string why = takeString(lateFileFailure(file.c_str()));
    if (why.empty()) return {};
    return {SdlAudio::Arrival::State::Failed, std::move(why)};
}

// The canvas's size on the page times the device's pixel ratio: the pixels to draw.
EM_JS(void, canvasPixelSize, (int* width, int* height), {
    var box = Module.canvas.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    HEAP32[width >> 2] = Math.round(box.width * ratio);
    HEAP32[height >> 2] = Math.round(box.height * ratio);
});

class WebSurface final : public Surface {
public:
    /// `link` points at the surface while it lives (the platform reads the window through it).
    WebSurface(SDL_Window* window, SDL_Renderer* renderer, bool gpu, const PlatformOptions& options, Size designFrame,
               WebSurface** link)
        : window_(window), link_(link), gpu_(gpu), sizeGiven_(options.sizeGiven),
          given_(options.size.value_or(designFrame)), fit_(options.fit), designFrame_(designFrame), last_(designFrame) {
        renderer_ = std::make_unique<SdlRenderer>(renderer, options.assetDir, visibleSize(), gpu);
        renderer_->setFit(fit_);
        *link_ = this;
    }
    ~WebSurface() override {
        *link_ = nullptr;
        renderer_.reset();
        SDL_DestroyWindow(window_);
    }

    Renderer& renderer() override { return *renderer_; }
    void present() override {
        shown_ = true;
        noteFrameShown();
    }
    /// True once a frame has been shown.
    bool shown() const { return shown_; }
    const char* drawingPath() const override { return gpu_ ? "gpu" : "software"; }
    SdlRenderer& sdlRenderer() { return *renderer_; }
    SDL_Window* window() const { return window_; }

    /// Keeps the window (the canvas's drawing buffer) at the canvas's size on the page
    /// times the device's pixel ratio. SDL's own high-density support sizes the buffer
    /// but has its software path fill only the part the size in CSS pixels covers, so
    /// the window is sized in device pixels here, for both paths.
    void followCanvas() {
        int width = 0, height = 0;
        canvasPixelSize(&width, &height);
        if (width <= 0 || height <= 0) return;
        int current = 0, currentHeight = 0;
        SDL_GetWindowSize(window_, &current, &currentHeight);
        if (width != current || height != currentHeight) SDL_SetWindowSize(window_, width, height);
    }

    /// From the canvas's drawing size: the design frame fitted in, or (stretched) its
    /// shape at the frame's height.
    Size visibleSize() const override {
        if (fit_ == Fit::Stretch && sizeGiven_) return given_;
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        if (width > 0 && height > 0) last_ = visibleSizeFor(fit_, designFrame_, {float(width), float(height)}, nullptr);
        return last_;
    }
    Fit fit() const { return fit_; }

private:
    SDL_Window* window_;
    WebSurface** link_;
    bool gpu_;
    std::unique_ptr<SdlRenderer> renderer_;
    bool sizeGiven_;
    Size given_;
    Fit fit_;
    Size designFrame_;
    mutable Size last_;
    bool shown_ = false;
};

int softwareDriverIndex() {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0) return i;
    }
    return -1;
}

class WebPlatform final : public Platform {
public:
    explicit WebPlatform(PlatformOptions options) : options_(std::move(options)) {
        if (options_.audio) {
            audio_ = std::make_unique<SdlAudio>(options_.assetDir);
            if (!audio_->isOpen()) audio_.reset();
            // The effects are decoded once the first frame shows, one a frame, not before it.
            if (audio_) audio_->deferPreloads();
            // The menu's music may come after the first frame; it starts when it is in.
            if (audio_) audio_->awaitLateFiles(arrivalOf);
        }
    }
    ~WebPlatform() override {
        audio_.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // The page keeps its own title: the surface's name is not shown in the browser.
    std::unique_ptr<Surface> createSurface(const std::string&, const SurfaceAttributes&, Size designFrame) override {
        if (surface_) {
            log("window: there is already a window");
            return nullptr;
        }
        // The page sizes the canvas; the surface follows it in device pixels (followCanvas).
        const Uint32 flags = 0;
        const Size screen = options_.size.value_or(designFrame);
        int width = int(screen.width), height = int(screen.height);
        canvasPixelSize(&width, &height);
        bool gpu = options_.renderer != PlatformOptions::Renderer::Software;
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        if (gpu) {
            window = SDL_CreateWindow(nullptr, 0, 0, width, height, flags | SDL_WINDOW_OPENGL);
            if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
            if (!renderer) {
                log("renderer: no WebGL (%s); drawing on the CPU", SDL_GetError());
                if (window) SDL_DestroyWindow(window);
                gpu = false;
            }
        }
        if (!gpu) {
            window = SDL_CreateWindow(nullptr, 0, 0, width, height, flags);
            if (window) renderer = SDL_CreateRenderer(window, softwareDriverIndex(), SDL_RENDERER_SOFTWARE);
        }
        if (!renderer) {
            log("window: cannot draw on the page (%s)", SDL_GetError());
            if (window) SDL_DestroyWindow(window);
            return nullptr;
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        log("renderer: %s (%s in the browser)", gpu ? "gpu" : "software", info.name ? info.name : "unknown");
        return std::make_unique<WebSurface>(window, renderer, gpu, options_, designFrame, &surface_);
    }

    AudioBackend& audio() override {
        if (audio_) return *audio_;
        return silent_;
    }

    // The page's clipboard answers only later (the browser's services use it themselves):
    // the text is not there yet when this returns.
    bool setClipboardText(const std::string& text) override {
        log("clipboard: %s not put on the clipboard (the page's share does that)", text.c_str());
        return false;
    }

    void pollInput(std::vector<InputEvent>& out) override {
        if (audio_) {
            audio_->poll();  // parks the page's sound while nothing can be heard, as the desktop does
            if (surface_ && surface_->shown()) audio_->decodeNextPreload();
        }
        InputGeometry geometry;
        if (surface_) {
            surface_->followCanvas();
            int width = 0, height = 0;
            SDL_GetWindowSize(surface_->window(), &width, &height);
            geometry.window = {float(width), float(height)};
            geometry.view = surface_->sdlRenderer().viewSize();
            geometry.fit = surface_->fit();
        }
        Batch fresh;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            auto translated = input_.translate(event, geometry);
            if (!translated) continue;
            // The tab's own comings and goings are folded in with the page's below.
            if (translated->kind == InputEvent::Kind::Background || translated->kind == InputEvent::Kind::Foreground)
                continue;
            fresh.input.push_back(*translated);
        }
        // The app is in the background while the tab is hidden or the page asks for the
        // phone to be turned, and comes back when neither holds.
        const bool away = input_.inBackground() || pageAsksToTurn();
        if (away != away_) {
            away_ = away;
            fresh.input.push_back({away ? InputEvent::Kind::Background : InputEvent::Kind::Foreground, 0, {}});
        }
        // Full screen is the browser's to give, and only inside a key's own handler (F11 does it).
        input_.takeFullscreenToggle();
        input_.takeKeys(fresh.keys);
        handOver(std::move(fresh), out);
    }

    // The keys come a step after the touches they arrived with, as the session asks for
    // them before the next poll.
    void pollKeys(std::vector<KeyEvent>& out) override {
        out.insert(out.end(), keysToHand_.begin(), keysToHand_.end());
        keysToHand_.clear();
    }

    // A canvas that changes size loses its picture: it is drawn again at once.
    bool takeRedrawRequest() override {
        if (!input_.takeRedrawRequest()) return false;
        if (surface_) surface_->sdlRenderer().redrawWhole();
        return true;
    }

    bool quitRequested() const override { return input_.quitRequested(); }

private:
    /// What one poll brought.
    struct Batch {
        std::vector<InputEvent> input;
        std::vector<KeyEvent> keys;
        bool empty() const { return input.empty() && keys.empty(); }
    };

    /// While the play area's files are still arriving, what the player does waits, in
    /// order, and the frames go on: the game never meets a missing picture (Play pressed
    /// early starts the game once they are in), and as the game records what it is
    /// handed, a recording of the page plays the same on the desktop. Once they are in,
    /// what waited is handed on one poll at a time, as it came: a tap on Play and the
    /// taps after it do not land in one frame.

    void handOver(Batch fresh, std::vector<InputEvent>& out) {
        const bool arriving = assetsStillArriving();
        if (held_.empty() && !arriving) {
            out.insert(out.end(), fresh.input.begin(), fresh.input.end());
            keysToHand_.insert(keysToHand_.end(), fresh.keys.begin(), fresh.keys.end());
            return;
        }
        if (!fresh.empty()) {
            if (held_.empty()) noteInputHeld();
            held_.push_back(std::move(fresh));
        }
        if (arriving || held_.empty()) return;
        Batch next = std::move(held_.front());
        held_.pop_front();
        out.insert(out.end(), next.input.begin(), next.input.end());
        keysToHand_.insert(keysToHand_.end(), next.keys.begin(), next.keys.end());
    }

    PlatformOptions options_;
    std::deque<Batch> held_;
    std::vector<KeyEvent> keysToHand_;
    std::unique_ptr<SdlAudio> audio_;
    SilentAudio silent_;
    WebSurface* surface_ = nullptr;  // owned by the engine; cleared when it goes
    InputTranslator input_;
    bool away_ = false;
};

struct AnimationLoop {
    std::function<bool(double)> frame;
    double lastMs = -1;
};

void animationFrame(void* arg) {
    auto* loop = static_cast<AnimationLoop*>(arg);
    const double now = emscripten_get_now();
    // The first animation frame counts a whole update, so the game starts at once.
    const double dt = loop->lastMs < 0 ? 1.0 / 60.0 : (now - loop->lastMs) / 1000.0;
    loop->lastMs = now;
    if (loop->frame(dt)) return;
    emscripten_cancel_main_loop();
    delete loop;
}

EM_JS(void, callRunEnded, (int status), {
    if (Module.onRunEnded) Module.onRunEnded(status);
});

}  // namespace

std::unique_ptr<Platform> makeWebPlatform(const PlatformOptions& options, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot use the page's canvas (") + SDL_GetError() + ")";
        return nullptr;
    }
    // The browser drops whatever is only in memory when the page goes: every settings write
    // is kept in its storage before the write returns, and settings it could not hand back
    // are never written over.
    Settings::setReadCheck([](const std::string& path) { return takeString(browserSettingsUnreadable(path.c_str())); });
    Settings::setAfterWrite([](const std::string& path) { return takeString(keepInBrowserStorage(path.c_str())); });
    return std::make_unique<WebPlatform>(options);
}

void runOnAnimationFrames(std::function<bool(double dt)> frame) {
    // 0 frames a second: the browser's animation frames set the pace (the display's rate).
    // Simulating an endless loop leaves the caller's stack as it is, so what main() made
    // on it (the application object) lives on while the page runs.
    emscripten_set_main_loop_arg(animationFrame, new AnimationLoop{std::move(frame)}, 0, true);
}

void noteRunEnded(int status) { callRunEnded(status); }

}  // namespace engine::sdl
