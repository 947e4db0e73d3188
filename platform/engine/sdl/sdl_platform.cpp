#include "platform/engine/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/engine/log.h"
#include "platform/engine/sdl/sdl_audio.h"
#include "platform/engine/sdl/sdl_draw_path.h"
#include "platform/engine/sdl/sdl_input.h"
#include "platform/engine/sdl/sdl_png.h"
#include "platform/engine/sdl/sdl_renderer.h"
#include "platform/engine/sdl/sdl_view.h"
#ifdef __EMSCRIPTEN__
#include "platform/engine/sdl/sdl_web.h"
#endif

namespace engine::sdl {

namespace {

int pixels(float points) { return std::max(1, int(std::lround(points))); }

/// The screen asked for, else the design frame's size.
Size screenOf(const PlatformOptions& options, Size designFrame) { return options.size.value_or(designFrame); }

// ---------------------------------------------------------------------------
// Headless: a software renderer drawing into a surface in memory.

class HeadlessSurface final : public Surface {
public:
    HeadlessSurface(SDL_Surface* memory, SDL_Renderer* renderer, const PlatformOptions& options, Size screen,
                    Size designFrame)
        : memory_(memory), renderer_(renderer, options.assetDir, screen, false),
          visible_(visibleSizeFor(options.fit, designFrame, screen, &screen)) {
        renderer_.setSurface(memory);
        renderer_.setViewSize(visible_);
        renderer_.setFit(options.fit);
    }
    ~HeadlessSurface() override = default;

    Renderer& renderer() override { return renderer_; }
    Size visibleSize() const override { return visible_; }
    const char* drawingPath() const override { return "headless"; }

private:
    struct FreeSurface {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    std::unique_ptr<SDL_Surface, FreeSurface> memory_;  // declared first: outlives the renderer drawing into it
    SdlRenderer renderer_;
    Size visible_;
};

class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(PlatformOptions options) : options_(std::move(options)) {}

    std::unique_ptr<Surface> createSurface(const std::string&, const SurfaceAttributes&, Size designFrame) override {
        const Size screen = screenOf(options_, designFrame);
        // The same pixel format as an X11 window surface, so frames match the windowed software path.
        SDL_Surface* memory =
            SDL_CreateRGBSurfaceWithFormat(0, pixels(screen.width), pixels(screen.height), 32, SDL_PIXELFORMAT_RGB888);
        SDL_Renderer* renderer = memory ? SDL_CreateSoftwareRenderer(memory) : nullptr;
        if (!renderer) {
            problem("headless: cannot make a drawing surface (%s)", SDL_GetError());
            if (memory) SDL_FreeSurface(memory);
            return nullptr;
        }
        return std::make_unique<HeadlessSurface>(memory, renderer, options_, screen, designFrame);
    }
    AudioBackend& audio() override { return audio_; }
    // A run without a window keeps its clipboard to itself.
    bool setClipboardText(const std::string& text) override {
        clipboard_ = text;
        return true;
    }

private:
    PlatformOptions options_;
    SilentAudio audio_;
    std::string clipboard_;
};

// ---------------------------------------------------------------------------
// Windowed.

/// The displays the environment names, said as ones that did not answer; empty when none is named.
std::string unreachableDisplays() {
    std::vector<std::string> named;
    if (const char* x = std::getenv("DISPLAY"); x && *x)
        named.push_back("the X display '" + std::string(x) + "' (DISPLAY)");
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland)
        named.push_back("the Wayland display '" + std::string(wayland) + "' (WAYLAND_DISPLAY)");
    if (named.empty()) return {};
    if (named.size() == 1) return named[0] + " could not be reached";
    return "neither " + named[0] + " nor " + named[1] + " could be reached";
}

/// Keeps SDL's video subsystem up while a platform or a window uses it.
class VideoSession {
public:
    static std::shared_ptr<VideoSession> open(const std::string& windowClass, std::string* error) {
        // Read when the video driver starts; a class the user set in the environment stays.
        if (!windowClass.empty()) SDL_setenv("SDL_VIDEO_X11_WMCLASS", windowClass.c_str(), 0);
        const char* askedDriver = std::getenv("SDL_VIDEODRIVER");
        const bool asked = askedDriver && *askedDriver;
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
        // Without a display server a desktop window can only open on a GPU's console (KMS/DRM).
        if (!asked && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !hasGpuDevice())
            return fail(error, "DISPLAY and WAYLAND_DISPLAY are not set");
#endif
        // A display the environment names but that does not answer is the reason, not what SDL fell back to.
        const std::string unreachable = asked ? std::string() : unreachableDisplays();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return fail(error, unreachable.empty() ? std::string(SDL_GetError()) : unreachable);
        auto session = std::shared_ptr<VideoSession>(new VideoSession);
        // SDL falls back to windows that show nowhere; only take them when asked for by name.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (!asked && (driver == "offscreen" || driver == "dummy"))
            return fail(error,
                        unreachable.empty() ? "only SDL's " + driver + " video driver is available" : unreachable);
        return session;
    }
    ~VideoSession() {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }

private:
    VideoSession() = default;
    static std::shared_ptr<VideoSession> fail(std::string* error, const std::string& why) {
        if (error) *error = "cannot open a window: no display (" + why + "); use --headless to run without one";
        return nullptr;
    }
};

/// What the platform needs to know of its live window (cleared when the window goes).
struct WindowLink {
    SDL_Window* window = nullptr;
    SdlRenderer* renderer = nullptr;
};

class WindowSurface final : public Surface {
public:
    WindowSurface(std::shared_ptr<VideoSession> video, std::shared_ptr<WindowLink> link, SDL_Window* window,
                  SDL_Renderer* renderer, DrawPath path, const PlatformOptions& options, Size designFrame)
        : video_(std::move(video)), link_(std::move(link)), window_(window), path_(path), sizeGiven_(options.sizeGiven),
          given_(screenOf(options, designFrame)), fit_(options.fit), designFrame_(designFrame), last_(designFrame) {
        renderer_ = std::make_unique<SdlRenderer>(renderer, options.assetDir, visibleSize(), path == DrawPath::Gpu);
        renderer_->setFramesReadable(options.readableFrames);
        renderer_->setFit(fit_);
        link_->window = window_;
        link_->renderer = renderer_.get();
    }
    ~WindowSurface() override {
        link_->window = nullptr;
        link_->renderer = nullptr;
        renderer_.reset();
        SDL_DestroyWindow(window_);
    }

    Renderer& renderer() override { return *renderer_; }
    const char* drawingPath() const override { return drawPathName(path_); }
    /// The window's size in points decides it (a minimised window keeps its last one).
    /// Asked when a scene is made, it also tells the renderer the screen's pixel
    /// density for that scene's text.
    Size visibleSize() const override {
        int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
        SDL_GetWindowSize(window_, &width, &height);
        if (renderer_ && width > 0 && SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &pixelWidth, &pixelHeight) == 0 &&
            pixelWidth > 0)
            renderer_->setPixelDensity(float(pixelWidth) / float(width));
        if (fit_ == Fit::Stretch && sizeGiven_) return given_;
        if (width > 0 && height > 0) last_ = visibleSizeFor(fit_, designFrame_, {float(width), float(height)}, nullptr);
        return last_;
    }

private:
    std::shared_ptr<VideoSession> video_;
    std::shared_ptr<WindowLink> link_;
    SDL_Window* window_;
    DrawPath path_;
    std::unique_ptr<SdlRenderer> renderer_;
    bool sizeGiven_;
    Size given_;
    Fit fit_;
    Size designFrame_;
    mutable Size last_;
};

SDL_Window* createWindow(const std::string& name, const PlatformOptions& options, Size screen, Uint32 extraFlags) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extraFlags;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const std::string& title = options.windowTitle.empty() ? name : options.windowTitle;
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixels(screen.width),
                            pixels(screen.height), flags);
}

void setWindowIcon(SDL_Window* window, const std::string& png) {
    if (png.empty()) return;
    std::string why;
    SDL_Surface* icon = readPng(png, 0, why);
    if (!icon) {
        log("window: the icon cannot be read (%s)", why.c_str());
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

void setGlAttributes(const SurfaceAttributes& a) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    // No alpha in the window's own buffer: compositors show such a window see-through.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
}

std::string rendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "";
    return info.name;
}

/// GL_RENDERER of the current context ("llvmpipe (LLVM 15.0.6, 256 bits)", ...).
std::string glRendererString() {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    void* address = SDL_GL_GetProcAddress("glGetString");
    if (!address) return "";
    GetString getString;
    std::memcpy(&getString, &address, sizeof getString);
    const unsigned char* text = getString(kGlRenderer);
    return text ? reinterpret_cast<const char*>(text) : "";
}

/// SDL's own software renderer by index, so no render-driver hint can swap it.
int softwareDriverIndex() {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0) return i;
    }
    return -1;
}

struct OpenedWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    DrawPathChoice choice;
};

/// Opens the window on the cheapest drawing path that looks right on this machine.
OpenedWindow openWindow(const std::string& name, const PlatformOptions& options, Size screen,
                        const SurfaceAttributes& attributes) {
    OpenedWindow opened;
    if (auto early = decideBeforeProbe(options.renderer, hasGpuDevice())) {
        opened.choice = *early;
    } else {
        setGlAttributes(attributes);
        opened.window = createWindow(name, options, screen, SDL_WINDOW_OPENGL);
        if (opened.window)
            opened.renderer = SDL_CreateRenderer(opened.window, -1,
                                                 SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        const std::string driver = rendererName(opened.renderer);
        const std::string gl = driver.starts_with("opengl") ? glRendererString() : "";
        opened.choice = decideAfterProbe(options.renderer, driver, gl);
        if (opened.choice.path == DrawPath::Gpu) return opened;
        if (opened.renderer) SDL_DestroyRenderer(opened.renderer);
        if (opened.window) SDL_DestroyWindow(opened.window);
        opened.renderer = nullptr;
    }
    // The software renderer writes straight into the window's shared-memory
    // framebuffer; without this hint SDL would show it through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    opened.window = createWindow(name, options, screen, 0);
    if (opened.window) opened.renderer = SDL_CreateRenderer(opened.window, softwareDriverIndex(), SDL_RENDERER_SOFTWARE);
    if (!opened.renderer && opened.window) {
        SDL_DestroyWindow(opened.window);
        opened.window = nullptr;
    }
    return opened;
}

/// Full screen at the desktop's size, or back to the window it was.
void toggleFullscreen(SDL_Window* window) {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        problem("window: cannot switch full screen %s (%s)", full ? "off" : "on", SDL_GetError());
}

/// Keeps SDL's game-controller subsystem up while the platform reads gamepads; without it there are none.
class GamepadSession {
public:
    GamepadSession() : up_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        if (!up_) log("gamepad: none can be used (%s)", SDL_GetError());
    }
    ~GamepadSession() {
        if (up_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    GamepadSession(const GamepadSession&) = delete;
    GamepadSession& operator=(const GamepadSession&) = delete;

private:
    bool up_;
};

class WindowedPlatform final : public Platform {
public:
    WindowedPlatform(std::shared_ptr<VideoSession> video, PlatformOptions options)
        : video_(std::move(video)), options_(std::move(options)), link_(std::make_shared<WindowLink>()) {
        // The device opens beside the window's first frame; without one it plays silent.
        if (options_.audio) sdlAudio_ = std::make_unique<SdlAudio>(options_.assetDir, SdlAudio::Opening::InBackground);
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    }

    std::unique_ptr<Surface> createSurface(const std::string& name, const SurfaceAttributes& attributes,
                                           Size designFrame) override {
        if (link_->window) {
            log("window: there is already a window");
            return nullptr;
        }
        OpenedWindow opened = openWindow(name, options_, screenOf(options_, designFrame), attributes);
        if (!opened.renderer) {
            problem("window: cannot open a window (%s)", SDL_GetError());
            return nullptr;
        }
        setWindowIcon(opened.window, options_.windowIconPng);
        log("renderer: %s (%s)", drawPathName(opened.choice.path), opened.choice.reason.c_str());
        return std::make_unique<WindowSurface>(video_, link_, opened.window, opened.renderer, opened.choice.path, options_,
                                               designFrame);
    }

    AudioBackend& audio() override {
        if (sdlAudio_) return *sdlAudio_;
        return silent_;
    }

    bool setClipboardText(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }

    void pollInput(std::vector<InputEvent>& out) override {
        if (sdlAudio_) sdlAudio_->poll();
        InputGeometry geometry;
        if (link_->window) {
            int width = 0, height = 0;
            SDL_GetWindowSize(link_->window, &width, &height);
            geometry.window = {float(width), float(height)};
            geometry.view = link_->renderer->viewSize();
            geometry.fit = options_.fit;
        }
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (auto translated = input_.translate(event, geometry)) out.push_back(*translated);
        if (input_.takeFullscreenToggle() && link_->window) toggleFullscreen(link_->window);
    }

    void pollKeys(std::vector<KeyEvent>& out) override { input_.takeKeys(out); }

    void waitForInput(double seconds) override {
        const int ms = int(std::clamp(std::ceil(seconds * 1000.0), 0.0, 60'000.0));
        SDL_WaitEventTimeout(nullptr, ms);  // leaves the event in the queue for pollInput
    }

    bool takeRedrawRequest() override {
        if (!input_.takeRedrawRequest()) return false;
        // Uncovered or resized, the window holds none of the last frame to build on.
        if (link_->renderer) link_->renderer->redrawWhole();
        return true;
    }

    bool quitRequested() const override { return input_.quitRequested(); }

private:
    std::shared_ptr<VideoSession> video_;  // declared first: SDL stays up until everything below is gone
    PlatformOptions options_;
    std::shared_ptr<WindowLink> link_;
    std::unique_ptr<SdlAudio> sdlAudio_;
    SilentAudio silent_;
    GamepadSession gamepads_;  // declared before the input, which closes its controllers first
    InputTranslator input_;
};

}  // namespace

std::unique_ptr<Platform> makeWindowedPlatform(const PlatformOptions& options, std::string* error) {
#ifdef __EMSCRIPTEN__
    return makeWebPlatform(options, error);  // in a browser the window is the page's canvas
#endif
    auto video = VideoSession::open(options.windowClass, error);
    if (!video) return nullptr;
    return std::make_unique<WindowedPlatform>(std::move(video), options);
}

std::unique_ptr<Platform> makeHeadlessPlatform(const PlatformOptions& options) {
    return std::make_unique<HeadlessPlatform>(options);
}

void showProblemBox(const std::string& title, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace engine::sdl
