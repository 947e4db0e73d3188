/*
 * Picks the GPU or the software drawing path in two steps that share no state, so the caller
 * carries the results between them. What the request and the device check already settle needs no
 * renderer; otherwise the names of the one that was tried decide, and that second step always
 * gives an answer.
 */
#include "platform/engine/sdl/sdl_draw_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace engine::sdl {

using Requested = PlatformOptions::Renderer;

bool isSoftwareRasterizer(std::string_view glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Names here must be lower case, as they are sought in the lowered string.
    for (std::string_view cpu : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast", "lavapipe"})
        if (lower.find(cpu) != std::string::npos) return true;
    return false;
}

bool hasGpuDevice() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
    // With ec, a missing /dev/dri gives an empty range instead of an exception, hence false.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
#else
    return true;  // no cheap way to tell here: the GL renderer string decides
#endif
}

std::optional<DrawPathChoice> decideBeforeProbe(Requested requested, bool gpuDevice) {
    if (requested == Requested::Software) return DrawPathChoice{DrawPath::Software, "asked for with --renderer software"};
    // Only Auto stops here: an explicit Gpu request is probed even without a device.
    if (requested == Requested::Auto && !gpuDevice) return DrawPathChoice{DrawPath::Software, "no GPU render device"};
    return std::nullopt;
}

DrawPathChoice decideAfterProbe(Requested requested, std::string_view driver, std::string_view glRenderer) {
    if (driver.empty() || driver == "software")
        return {DrawPath::Software, "no accelerated renderer could be made"};
    const std::string on = std::string(driver) + (glRenderer.empty() ? "" : " on " + std::string(glRenderer));
    // Tested before the rasteriser check, so an explicit request keeps Gpu even on llvmpipe.
    if (requested == Requested::Gpu) return {DrawPath::Gpu, on + ", asked for with --renderer gpu"};
    if (isSoftwareRasterizer(glRenderer)) return {DrawPath::Software, on + " rasterises on the CPU"};
    return {DrawPath::Gpu, on};
}

const char* drawPathName(DrawPath path) { return path == DrawPath::Gpu ? "gpu" : "software"; }

}  // namespace engine::sdl
