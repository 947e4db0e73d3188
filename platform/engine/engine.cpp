#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/frame_phases.h"
#include "platform/engine/log.h"
#include "platform/engine/sprite.h"

namespace engine {

namespace {

constexpr double kMaxFrameSeconds = 0.1;
constexpr double kTimeTolerance = 1e-9;

/// Removes the timers and actions of every node of a subtree.
void stopSubtree(Scheduler& scheduler, const Node& node) {
    scheduler.unscheduleAll(node);
    scheduler.removeActions(node);
    for (const auto& child : node.children()) stopSubtree(scheduler, *child);
}

/// The margins' scenery is this much darker than the field, so it never competes with it.
constexpr Color3 kMarginShade{196, 196, 196};

std::uint8_t veilOpacity(double strength) {
    return static_cast<std::uint8_t>(std::clamp(strength, 0.0, 1.0) * 255.0 + 0.5);
}

}  // namespace

struct Engine::CachedImage {
    std::string file;
    Texture texture;
};

Engine::Engine(Platform& platform, EngineConfig config)
    : platform_(platform),
      config_(std::move(config)),
      logSink_([this](const std::string& line) { trace_.record("log", line); }),
      audio_(platform.audio()),
      random_(config_.seed) {
    audio_.setObserver([this](const std::string& record) { trace_.record("audio", record); });
    if (!config_.tracePath.empty()) traceOpened_ = trace_.open(config_.tracePath);
    // After the log sink and the trace, so that a line about a damaged settings file reaches the trace.
    settings_ = config_.settingsBytes
                    ? Settings::fromBytes(*config_.settingsBytes)
                    : std::make_unique<Settings>(config_.settings, SettingsOptions{config_.syncSettings,
                                                                                   SettingsSaving::Behind,
                                                                                   config_.settingsDisk});
}

Engine::~Engine() {
    // Scenes go first, while the scheduler, the dispatcher and the renderer they
    // unregister from are still here.
    pending_.reset();
    fadingOut_.reset();
    running_.reset();
}

// --- application life cycle ---------------------------------------------------------

bool Engine::launch(Application& app) {
    app_ = &app;
    app.engine_ = this;
    frame_ = 0;
    trace_.setFrame(0);
    attributes_ = app.surfaceAttributes();
    const bool launched = app.applicationDidFinishLaunching();
    settings_->commit();
    return launched;
}

bool Engine::createSurface(const std::string& name) {
    auto surface = platform_.createSurface(name, attributes_, config_.designFrame);
    if (!surface) return false;
    setSurface(std::move(surface));
    return true;
}

void Engine::setSurface(std::unique_ptr<Surface> surface) {
    surface_ = std::move(surface);
    if (surface_) surface_->renderer().setViewSize(surface_->visibleSize());
    redraw_ = true;
}

std::unique_ptr<Surface> Engine::handOverSurface() {
    pending_.reset();
    fadingOut_.reset();
    running_.reset();
    overlay_.reset();
    return std::move(surface_);
}

void Engine::setAnimationInterval(double seconds) {
    if (std::isfinite(seconds) && seconds > 0.0) animationInterval_ = seconds;
}

void Engine::setOverlay(std::unique_ptr<Overlay> overlay) {
    overlay_ = std::move(overlay);
    redraw_ = true;
}

void Engine::stopAnimation() {
    animating_ = false;
    trace_.record("engine", "stop_loop");
}

void Engine::startAnimation() {
    if (!animating_) resumedLoop_ = true;
    animating_ = true;
    redraw_ = true;
    trace_.record("engine", "start_loop");
}

// --- scenes ----------------------------------------------------------------------

void Engine::runWithScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    if (Renderer* r = renderer()) r->newSceneAsked();
    pendingFade_ = 0.0;
    enterScene(std::move(scene));
}

void Engine::replaceScene(std::unique_ptr<Scene> scene) { replaceScene(std::move(scene), 0.0); }

void Engine::replaceScene(std::unique_ptr<Scene> scene, double fadeSeconds) {
    if (!scene) return;
    if (Renderer* r = renderer()) r->newSceneAsked();
    // Applied at the start of the next frame: the caller may go on using its own nodes.
    pending_ = std::move(scene);
    pendingFade_ = std::max(0.0, fadeSeconds);
}

void Engine::applyPendingScene() {
    if (pending_) enterScene(std::move(pending_));
}

void Engine::enterScene(std::unique_ptr<Scene> scene) {
    const double fade = pendingFade_;
    pendingFade_ = 0.0;

    std::unique_ptr<Scene> old = std::move(running_);
    fadingOut_.reset();  // a fade still under way ends here
    if (old) stopSubtree(scheduler_, *old);
    touches_.forgetTouches();

    running_ = std::move(scene);
    ++scenesEntered_;
    if (fade > 0.0) {
        fadingOut_ = std::move(old);  // drawn frozen for the first half of the fade
        fadeTotal_ = fade;
        fadeElapsed_ = 0.0;
    } else {
        fadeTotal_ = 0.0;
        old.reset();
        if (Renderer* r = renderer()) r->letGoOfUnusedImages();
    }
    if (Renderer* r = renderer()) {
        const Size size = running_->contentSize();
        if (size.width > 0 && size.height > 0) r->setViewSize(size);
    }
    redraw_ = true;
    traceScene(*running_);
    // A round begins with the scene made for it; any other scene ends a round left unfinished.
    roundRunning_ = startingRound_.has_value();
    if (startingRound_ && roundObserver_) roundObserver_->roundStarted(frame_, *startingRound_);
    startingRound_.reset();
}

std::uint32_t Engine::startRound() {
    const std::uint32_t seed = nextRoundSeed_ ? *nextRoundSeed_ : random_.next();
    nextRoundSeed_.reset();
    startingRound_ = seed;
    return seed;
}

void Engine::endRound(std::string_view fields) {
    if (!roundRunning_) return;
    roundRunning_ = false;
    trace_.record("result", fields);
    if (roundObserver_) roundObserver_->roundEnded(frame_, fields);
}

void Engine::traceScene(const Scene& scene) { trace_.record("scene", scene.traceName()); }

void Engine::pause() {
    paused_ = true;
    trace_.record("engine", "pause");
}

void Engine::resume() {
    paused_ = false;
    trace_.record("engine", "resume");
}

Size Engine::visibleSize() const { return surface_ ? surface_->visibleSize() : config_.designFrame; }

// --- services --------------------------------------------------------------------

Renderer* Engine::renderer() const { return surface_ ? &surface_->renderer() : nullptr; }

Texture Engine::image(const std::string& file) {
    for (const CachedImage& cached : images_)
        if (cached.file == file) return cached.texture;
    Renderer* r = renderer();
    if (!r) return {};  // nothing to load with yet; asked again once there is a surface
    Texture texture = r->loadImage(file);
    if (texture.id == 0) {
        if (firstReport("image:" + file)) problem("missing image: %s", file.c_str());
        texture = r->placeholder();
    }
    images_.push_back({file, texture});
    return texture;
}

void Engine::letGoOfUndrawnImages() {
    if (Renderer* r = renderer()) r->letGoOfUndrawnImages();
}

void Engine::letGoOfStillImages(std::span<const Rect> changing) {
    if (Renderer* r = renderer()) r->letGoOfStillImages(changing);
}

void Engine::prepareImage(const std::string& file) {
    const Texture texture = image(file);
    if (Renderer* r = renderer()) r->prepareImage(texture);
}

bool Engine::firstReport(const std::string& key) {
    if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return false;
    reported_.push_back(key);
    return true;
}

// --- the frame loop ------------------------------------------------------------------

bool Engine::isActive(const Node& node) const {
    const Node* root = &node;
    while (root->parent()) root = root->parent();
    return running_ && root == running_.get();
}

void Engine::frame(double dt, std::span<const InputEvent> input, bool drawFrame) {
    ++frame_;
    trace_.setFrame(frame_);
    runFrame(dt, input, drawFrame);
    // 5. At most one settings write a frame, however many values changed in it.
    settings_->commit();
    phases::mark("settings");
}

void Engine::runFrame(double dt, std::span<const InputEvent> input, bool drawFrame) {

    // 1. A scene asked for in an earlier frame enters now.
    if (animating_) applyPendingScene();
    phases::mark("scene");

    // 2. Input, in arrival order.
    for (const InputEvent& event : input) dispatch(event);
    phases::mark("dispatch");

    // While the loop is stopped the frame is only counted.
    if (!animating_) return;

    // 3. Actions, then timers.
    dt = dt >= 0.0 ? std::min(dt, kMaxFrameSeconds) : 0.0;  // a clock that went backwards, or NaN, counts nothing
    if (resumedLoop_) {
        dt = 0.0;  // the time spent in the background does not count
        resumedLoop_ = false;
    }
    update(dt);
    advanceTransition(dt);
    if (overlay_) overlay_->update(*this, dt, input);
    phases::mark("update");

    // 4. The picture.
    if (drawFrame) {
        draw();
    } else if (Renderer* r = renderer()) {
        r->idle();
        phases::mark("idle");
    }
}

void Engine::dispatch(const InputEvent& event) {
    const bool lifeCycle = event.kind == InputEvent::Kind::Background || event.kind == InputEvent::Kind::Foreground;
    if (lifeCycle && roundRunning_ && roundObserver_) roundObserver_->roundInput(frame_, event);
    switch (event.kind) {
        case InputEvent::Kind::Background:
            if (app_)
                app_->applicationDidEnterBackground();
            else
                stopAnimation();
            return;
        case InputEvent::Kind::Foreground:
            if (app_)
                app_->applicationWillEnterForeground();
            else
                startAnimation();
            return;
        default:
            break;
    }
    // Touches are dropped in the background and while a transition runs.
    if (!animating_ || inTransition() || !running_) return;
    trace_.record("touch", std::string(kindName(event.kind)) + '\t' + std::to_string(event.id) + '\t' +
                               formatCoordinate(event.point.x) + '\t' + formatCoordinate(event.point.y));
    redraw_ = true;
    if (roundRunning_ && roundObserver_) roundObserver_->roundInput(frame_, event);
    touches_.dispatch(*running_, event);
}

void Engine::update(double dt) {
    if (paused_) return;
    scheduler_.update(dt, [this](const Node& node) { return isActive(node); });
}

void Engine::advanceTransition(double dt) {
    if (fadeTotal_ <= 0.0) return;
    fadeElapsed_ += dt;
    redraw_ = true;
    // The old picture is only needed for the first half.
    if (fadingOut_ && fadeElapsed_ + kTimeTolerance >= fadeTotal_ * 0.5) {
        fadingOut_.reset();
        if (Renderer* r = renderer()) r->letGoOfUnusedImages();
    }
    if (fadeElapsed_ + kTimeTolerance >= fadeTotal_) {
        fadeTotal_ = 0.0;
        fadeElapsed_ = 0.0;
    }
}

double Engine::secondsToNextTimer() const {
    if (paused_) return Scheduler::kNoTimer;
    return scheduler_.secondsToNextTimer([this](const Node& node) { return isActive(node); });
}

bool Engine::needsRedraw() const {
    // Timers and actions that change nothing drawn (a hidden node's, or one that
    // only logs) leave the picture as it is.
    return redraw_ || inTransition() || Node::pictureChanges() != drawnChanges_ || (overlay_ && overlay_->changed());
}

void Engine::drawBackdrop(Renderer& r, const Scene& scene) {
    const Backdrop& backdrop = scene.backdrop();
    if (backdrop.image.empty() || !r.hasMargins()) return;
    const Texture texture = image(backdrop.image);
    const Size view = scene.contentSize();
    const float width = float(texture.width) * backdrop.scale, height = float(texture.height) * backdrop.scale;
    Quad quad{(view.width - width) / 2, (view.height - height) / 2, width, height, 255, kMarginShade};
    r.drawMargins(texture, quad);
    const Sprite* veil = backdrop.veil;
    if (veil && veil->isVisibleInTree() && veil->opacity() > 0) {
        quad.opacity = veil->opacity();
        quad.color = Color3{};
        r.drawMargins(image(veil->imageFile()), quad);
    }
}

void Engine::draw() {
    Renderer* r = renderer();
    if (!r) return;
    r->beginFrame();
    const Transform screen;
    const Color3 black{0, 0, 0};
    if (inTransition()) {
        // A black veil rises over the old picture, then falls away from the new one.
        const double progress = std::min(1.0, fadeElapsed_ / fadeTotal_);
        if (fadeElapsed_ + kTimeTolerance < fadeTotal_ * 0.5) {
            if (fadingOut_) {
                drawBackdrop(*r, *fadingOut_);
                fadingOut_->visit(*r, screen);
            }
            r->fill(black, veilOpacity(progress * 2.0));
        } else {
            if (running_) {
                drawBackdrop(*r, *running_);
                running_->visit(*r, screen);
            }
            if (overlay_) overlay_->draw(*r);
            r->fill(black, veilOpacity((1.0 - progress) * 2.0));
        }
    } else if (running_) {
        drawBackdrop(*r, *running_);
        running_->visit(*r, screen);
        if (overlay_) overlay_->draw(*r);
    }
    phases::mark("visit");
    r->endFrame();
    surface_->present();
    phases::mark("surface");
    redraw_ = false;
    drawnChanges_ = Node::pictureChanges();
}

}  // namespace engine
