#pragma once
// Which of SDL's drawing paths a window uses. A real GPU draws fastest through
// SDL's accelerated renderer; with no GPU, "accelerated" OpenGL runs on the CPU
// and costs ten times what SDL's software renderer writing straight into the
// window's shared-memory framebuffer costs, so that is the path there.

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/sdl/sdl_platform.h"

namespace engine::sdl {

enum class DrawPath { Gpu, Software };

struct DrawPathChoice {
    DrawPath path = DrawPath::Software;
    std::string reason;  // for the one log line that says which path and why
};

/// True when an OpenGL renderer string names a rasteriser that runs on the CPU.
bool isSoftwareRasterizer(std::string_view glRenderer);

/// True when the machine shows a GPU render device (desktop Linux: /dev/dri/renderD*;
/// elsewhere always true, and the GL renderer string decides).
bool hasGpuDevice();

/// The path to try first, before any renderer exists. Empty: try the accelerated
/// renderer and decide with decideAfterProbe.
std::optional<DrawPathChoice> decideBeforeProbe(PlatformOptions::Renderer requested, bool gpuDevice);

/// The path once the accelerated renderer was made: `driver` is SDL's renderer
/// name (empty when none could be made), `glRenderer` the GL_RENDERER string.
DrawPathChoice decideAfterProbe(PlatformOptions::Renderer requested, std::string_view driver, std::string_view glRenderer);

/// "gpu" or "software".
const char* drawPathName(DrawPath path);

}  // namespace engine::sdl
