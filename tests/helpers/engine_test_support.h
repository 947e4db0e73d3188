/*
 * Drives an engine in memory so that a test can check what it drew, traced and delivered to nodes.
 * A test puts up a scene, queues input with touch or tap, and calls frames, which passes the queue
 * to the engine and advances it by a fixed step. Draws and fills land in the renderer, timer calls
 * and touches in the probe, and trace lines in the fixture's vector. The platform owns the one
 * renderer and its surfaces only refer to it, so the recordings can be read straight from the
 * fixture.
 */
#pragma once
// A live engine on a platform whose renderer remembers what it was asked to do,
// and small nodes that record their timer calls and touches. Frames are 1/60 s.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/layer.h"
#include "platform/engine/scene.h"
#include "tests/helpers/trace_records.h"

namespace engine_test {

inline constexpr double kFrame = 1.0 / 60.0;

/// Remembers loads, texts and draws. Images named in `sizes` load; others fail.
class RecordingRenderer final : public engine::Renderer {
public:
    struct Draw {
        int texture;
        engine::Quad quad;
    };
    struct Image {
        std::string file;
        int width, height;
    };

    // Counts failed loads too. The id is the position in `sizes` plus 10, so with the fixture's
    // list "a.png" is 10, "b.png" 11 and "item.png" 12; reordering that list changes the ids seen
    // in `draws`. An unlisted name gives a default texture.
    engine::Texture loadImage(const std::string& file) override {
        ++loads;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i].file == file) return {static_cast<int>(i) + 10, sizes[i].width, sizes[i].height};
        return {};
    }
    engine::Texture placeholder() override { return {1, 64, 64}; }
    // No font is involved: the width is half the point size per byte, so "abcd" at 24 is 4 * 24 /
    // 2 = 48 wide and 24 high. The count is raised first, so text ids start at 1001, apart from
    // the placeholder's 1 and the image ids from 10.
    engine::Texture makeText(const std::string&, int pointSize, const std::string& text) override {
        ++texts;
        return {1000 + texts, static_cast<int>(text.size()) * pointSize / 2, pointSize};
    }
    void releaseTexture(const engine::Texture&) override { ++releases; }
    void setViewSize(engine::Size s) override { viewSize = s; }
    // Clearing keeps the vectors' capacity, so room a test reserves beforehand lasts across
    // frames. The counters are left to run on.
    void beginFrame() override { draws.clear(); fills.clear(); }
    void draw(const engine::Texture& t, const engine::Quad& q) override { draws.push_back({t.id, q}); }
    void fill(engine::Color3, std::uint8_t opacity) override { fills.push_back(opacity); }
    void endFrame() override { ++frames; }
    bool saveFrame(const std::string&, std::string*) override { return false; }

    std::vector<Image> sizes;
    std::vector<Draw> draws;          // of the last frame
    std::vector<std::uint8_t> fills;  // veil opacities of the last frame
    engine::Size viewSize;
    int loads = 0, texts = 0, releases = 0, frames = 0;
};

class RecordingPlatform final : public engine::Platform {
public:
    explicit RecordingPlatform(engine::Size visible) : visible_(visible) {}
    std::unique_ptr<engine::Surface> createSurface(const std::string& name,
                                                   const engine::SurfaceAttributes&, engine::Size) override {
        surfaceName = name;
        return std::make_unique<Surface>(*this);
    }
    engine::AudioBackend& audio() override { return audio_; }
    bool setClipboardText(const std::string&) override { return false; }

    RecordingRenderer renderer;
    std::string surfaceName;

private:
    // Holds a reference to the platform, which must therefore outlive every surface it hands out.
    struct Surface final : engine::Surface {
        explicit Surface(RecordingPlatform& p) : platform(p) {}
        engine::Renderer& renderer() override { return platform.renderer; }
        engine::Size visibleSize() const override { return platform.visible_; }
        RecordingPlatform& platform;
    };
    engine::Size visible_;
    engine::SilentAudio audio_;
};

/// A layer that counts its timer calls and records its touches as "began 0" etc.
class Probe : public engine::Layer {
public:
    explicit Probe(engine::Engine& engine) : Layer(engine) { setName("Probe"); }
    void tick(float) { ticks.push_back(engine().frameNumber()); }
    void once(float) { onces.push_back(engine().frameNumber()); }
    // Each call adds another listener, and all of them write to the same `touches`. `claim` is
    // what the began handler returns; the handlers capture this probe by pointer, so they must not
    // run after it is gone.
    void listen(bool claim = true, bool swallow = true) {
        auto l = std::make_unique<engine::TouchListener>();
        l->swallowTouches = swallow;
        l->onBegan = [this, claim](engine::Touch& t) {
            touches.push_back("began " + std::to_string(t.id));
            return claim;
        };
        l->onMoved = [this](engine::Touch& t) { touches.push_back("moved " + std::to_string(t.id)); };
        l->onEnded = [this](engine::Touch& t) { touches.push_back("ended " + std::to_string(t.id)); };
        engine().touches().addListener(*this, std::move(l));
    }
    std::vector<long> ticks, onces;
    std::vector<std::string> touches;
};

class EngineTest : public ::testing::Test {
protected:
    explicit EngineTest(engine::Size visible = {1024, 768}) : platform(visible) {
        eng = std::make_unique<engine::Engine>(platform, engine::EngineConfig{});
        // Capture starts before the surface is made, so whatever that step traces is kept as well.
        eng->trace().captureTo(&trace);
        eng->createSurface("test");
        platform.renderer.sizes = {{"a.png", 100, 50}, {"b.png", 20, 20}, {"item.png", 80, 40}};
    }

    /// A scene holding one probe layer, run at once; returns the layer.
    Probe* runProbeScene() {
        auto scene = engine::Scene::create(*eng);
        Probe* probe = scene->add(std::make_unique<Probe>(*eng));
        eng->runWithScene(std::move(scene));
        return probe;
    }

    // Queued input reaches the first of the n frames only; with n = 0 it stays queued for the next
    // call.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            eng->frame(kFrame, queued, true);
            queued.clear();
        }
    }
    void touch(engine::InputEvent::Kind kind, float x, float y, int id = 0) { queued.push_back({kind, id, {x, y}}); }
    void tap(float x, float y, int id = 0) {
        touch(engine::InputEvent::Kind::Began, x, y, id);
        touch(engine::InputEvent::Kind::Ended, x, y, id);
    }

    /// Trace records of one kind, as "<frame> <fields>".
    std::vector<std::string> records(const std::string& kind) const {
        std::vector<std::string> out;
        for (const testing_support::TraceRecord& record : testing_support::recordsOf(trace, kind))
            out.push_back(std::to_string(record.frame) + " " + record.fields);
        return out;
    }

    // Declared before the engine so that it is destroyed after it: the engine's surface draws
    // through this platform's renderer.
    RecordingPlatform platform;
    std::vector<std::string> trace;  // before the engine: it records until it is gone
    std::vector<engine::InputEvent> queued;
    std::unique_ptr<engine::Engine> eng;
};

}  // namespace engine_test
