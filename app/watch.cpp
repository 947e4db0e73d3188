/*
 * Carries out the viewer's commands on a showing and draws the touch rings over it. In the browser
 * build, button numbers reach vantrell_watch, which queues commands in one shared list until
 * takeRequestedWatchCommands empties it; tellWatchState reports the pause and speed back to the
 * page. The list has no lock, so queueing and taking must happen on the same thread. For the
 * rings, update ages, drops and adds them and raises changed_, while draw lowers it and makes
 * their shared texture when first needed.
 */
#include "app/watch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/ring_image.h"
#include "platform/engine/engine.h"
#include "platform/engine/touch.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

EM_JS(void, vantrell_tell_watch_state, (int paused, int speed), {
    if (Module.onWatchState) Module.onWatchState(paused != 0, speed);
});
#endif

namespace app {
namespace {

// The ring: white between dark edges, growing from kStartPoints to kEndPoints across
// and fading out as it goes.
constexpr int kRingPixels = 128;
constexpr float kStartPoints = 48.0f;
constexpr float kEndPoints = 104.0f;

constexpr RingLook kRing{kRingPixels, 12.0f, 4.0f, rgba(255, 255, 255, 255)};

std::vector<WatchCommand>& requested() {
    static std::vector<WatchCommand> commands;
    return commands;
}

}  // namespace

void WatchControls::apply(WatchCommand command) {
    switch (command) {
        case WatchCommand::PauseOrPlay: paused_ = !paused_; break;
        case WatchCommand::Speed1: speed_ = 1; break;
        case WatchCommand::Speed2: speed_ = 2; break;
        case WatchCommand::Speed4: speed_ = 4; break;
        case WatchCommand::Restart: break;
    }
}

void tellWatchState([[maybe_unused]] const WatchControls& controls) {
#ifdef __EMSCRIPTEN__
    vantrell_tell_watch_state(controls.paused() ? 1 : 0, controls.speed());
#endif
}

void requestWatchCommand(WatchCommand command) { requested().push_back(command); }

std::vector<WatchCommand> takeRequestedWatchCommands() {
    std::vector<WatchCommand> taken;
    // Swapping with an empty vector hands over the whole list and leaves the shared one empty, so
    // no command is taken twice.
    taken.swap(requested());
    return taken;
}

TouchRings::~TouchRings() {
    // The texture goes back to the renderer that made it, so that renderer must still exist here.
    if (renderer_ && ring_.id != 0) renderer_->releaseTexture(ring_);
}

void TouchRings::update(const engine::Engine& /*engine*/, double dt, std::span<const engine::InputEvent> input) {
    const bool ringedBefore = !rings_.empty();
    // Ageing comes before adding, so a ring begun in this frame is first drawn at age 0.
    for (Ring& ring : rings_) ring.age += dt;
    std::erase_if(rings_, [](const Ring& ring) { return ring.age >= kRingSeconds; });
    for (const engine::InputEvent& event : input)
        if (event.kind == engine::InputEvent::Kind::Began) rings_.push_back({event.point, 0.0});
    // Stays set until draw clears it. ringedBefore covers the frame in which the last ring
    // expires: the picture must be drawn once more without it.
    changed_ = changed_ || ringedBefore || !rings_.empty();
}

void TouchRings::draw(engine::Renderer& renderer) {
    changed_ = false;
    if (&renderer != renderer_) {
        ring_ = {};  // another renderer: the old one's texture went with it
        renderer_ = &renderer;
    }
    if (rings_.empty()) return;
    if (ring_.id == 0) ring_ = renderer.makeImage(kRingPixels, kRingPixels, ringPixels(kRing));
    if (ring_.id == 0) return;
    for (const Ring& ring : rings_) {
        const float along = float(std::clamp(ring.age / kRingSeconds, 0.0, 1.0));
        // Halfway, at age 0.2 of 0.4, along is 0.5: the side is 48 + 56 * 0.5 = 76 points and the
        // opacity is 127.5, rounded to 128.
        const float side = kStartPoints + (kEndPoints - kStartPoints) * along;
        const auto opacity = std::uint8_t(std::lround(255.0f * (1.0f - along)));
        renderer.draw(ring_, {ring.at.x - side / 2, ring.at.y - side / 2, side, side, opacity, {255, 255, 255}});
    }
}

}  // namespace app

#ifdef __EMSCRIPTEN__
/// The page's watch bar: 0 pauses or plays, 1, 2 and 4 set the speed, 9 starts again.
extern "C" EMSCRIPTEN_KEEPALIVE void vantrell_watch(int command) {
    using app::WatchCommand;
    switch (command) {
        case 0: app::requestWatchCommand(WatchCommand::PauseOrPlay); break;
        case 1: app::requestWatchCommand(WatchCommand::Speed1); break;
        case 2: app::requestWatchCommand(WatchCommand::Speed2); break;
        case 4: app::requestWatchCommand(WatchCommand::Speed4); break;
        case 9: app::requestWatchCommand(WatchCommand::Restart); break;
        default: break;
    }
}
#endif
