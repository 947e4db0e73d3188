#pragma once
// The SDL2 platforms: a real window with sound, mouse, fingers and clipboard, or
// a headless one that draws into memory with the same software renderer. No SDL
// type appears here, so the app can choose a platform without seeing SDL.

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/geometry.h"
#include "platform/engine/platform.h"

namespace engine::sdl {

struct PlatformOptions {
    std::string assetDir;             // image, font and sound names are relative to it
    std::optional<Size> size;         // the screen in points: the window's size or the headless frame (a point
                                      // a pixel); none: the game's design frame
    bool sizeGiven = false;           // Stretch: the visible size is `size` whatever the window's shape
    Fit fit = Fit::Keep;              // Keep: the 4:3 view fitted in, centred between margins
    bool fullscreen = false;          // windowed only: full screen at the desktop's size
    enum class Renderer { Auto, Gpu, Software } renderer = Renderer::Auto;
    bool audio = true;                // windowed only: false keeps the audio device closed
    bool readableFrames = true;       // windowed GPU path: frames can be saved after they were shown,
                                      // at the cost of a whole-frame copy each (screenshots need it)
    std::string windowTitle;          // the title bar's text (empty: the surface's name)
    std::string windowClass;          // what docks group the window by (X11 WM_CLASS, Wayland app id)
    std::string windowIconPng;        // the window's icon as PNG bytes (empty: SDL's default)
};

/// A real window (created by createSurface; titled windowTitle, else the surface's name), SDL_mixer audio
/// (silent when no device opens), mouse/finger/window input and the clipboard.
/// Null when there is no display; `error` then says why and to use --headless.
std::unique_ptr<Platform> makeWindowedPlatform(const PlatformOptions& options, std::string* error);

/// No window and no audio device: software drawing into memory at the visible size.
std::unique_ptr<Platform> makeHeadlessPlatform(const PlatformOptions& options);

/// A message box with one OK button, for a problem that stops the game before it has a
/// window; returns when the player closes it (at once when no display can show one).
void showProblemBox(const std::string& title, const std::string& text);

}  // namespace engine::sdl
