#pragma once
// What is different in a browser, in one place: the page's canvas is the window
// (drawn at the device's pixel density with WebGL, or with SDL's software path
// where the browser has no WebGL), frames run on the browser's animation frames,
// the page's turn-your-phone hint is the background as a hidden tab is, and the
// saved settings live in the browser's storage. Built for the browser only.

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/platform.h"
#include "platform/engine/sdl/sdl_platform.h"

namespace engine::sdl {

/// The page's canvas as the window: the design frame fitted in, or stretched to its shape
/// at the frame's height (or to the given size),
/// drawn at the device's pixel density, with fingers, mouse and sound. Hiding the tab,
/// or the page asking for the phone to be turned (Module.pageAway), sends the app to
/// the background; the app comes back when neither holds. Counts the frames shown in
/// Module.framesShown and calls Module.onFirstFrame on the first. Also keeps every
/// settings file that is written in the browser's storage at once (storage.js), and a
/// store whose copy there cannot be read keeps its values in memory. The menu's music,
/// which the page fetches after the first frame (Module.lateFiles), starts once it is in.
std::unique_ptr<Platform> makeWebPlatform(const PlatformOptions& options, std::string* error);

/// Calls `frame` with the seconds since its last call on every animation frame of the
/// browser, until it returns false. Never returns, like a desktop frame loop: the
/// caller's stack stays as it is while the page runs.
void runOnAnimationFrames(std::function<bool(double dt)> frame);

/// Tells the page that the run is over, with its exit status (Module.onRunEnded).
void noteRunEnded(int status);

}  // namespace engine::sdl
