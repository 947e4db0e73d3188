#pragma once
// What the engine needs of the machine it runs on: a drawing surface with its
// renderer, an audio device, the clipboard and a clock. The SDL backend provides
// a windowed and a headless platform; tests use NullPlatform.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/audio.h"
#include "platform/engine/geometry.h"
#include "platform/engine/key.h"
#include "platform/engine/renderer.h"
#include "platform/engine/touch.h"

namespace engine {

/// The drawing surface: a window, or memory when headless.
class Surface {
public:
    virtual ~Surface() = default;
    virtual Renderer& renderer() = 0;
    /// The visible size in engine points, read when a scene is made.
    virtual Size visibleSize() const = 0;
    /// Shows the frame just drawn (a no-op headless).
    virtual void present() {}
    /// The drawing path in one word: "gpu", "software", "headless" (memory) or "none".
    virtual const char* drawingPath() const { return "none"; }
};

class Platform {
public:
    virtual ~Platform() = default;
    /// Makes the drawing surface for a game laid out on `designFrame`: without a size of
    /// its own the screen is that size, and a view that keeps its proportions has the
    /// frame's shape. Null when it cannot (the reason is logged).
    virtual std::unique_ptr<Surface> createSurface(const std::string& name, const SurfaceAttributes& attributes,
                                                   Size designFrame) = 0;
    virtual AudioBackend& audio() = 0;
    /// Puts `text` on the system's clipboard; false when it is not there (no clipboard, or it refused).
    virtual bool setClipboardText(const std::string& text) = 0;
    /// Appends the input that arrived since the last call (windowed: the OS's events).
    virtual void pollInput(std::vector<InputEvent>& /*out*/) {}
    /// Appends the key presses and releases that arrived with the last pollInput.
    virtual void pollKeys(std::vector<KeyEvent>& /*out*/) {}
    /// Sleeps until input arrives or `seconds` pass; a platform without input returns at once.
    virtual void waitForInput(double /*seconds*/) {}
    /// True once after the window was resized, uncovered or switched to or from full
    /// screen: its picture must be drawn again.
    virtual bool takeRedrawRequest() { return false; }
    /// True when the user asked to quit (closing the window).
    virtual bool quitRequested() const { return false; }
};

/// A renderer that draws nothing and knows image sizes from a table (for tests).
class NullRenderer final : public Renderer {
public:
    /// Declares the size of an image file; unknown files fail to load.
    void setImageSize(const std::string& file, int width, int height);
    Texture loadImage(const std::string& file) override;
    Texture placeholder() override { return {1, 64, 64}; }
    /// Text is 0.6 x pointSize wide per character and pointSize high.
    Texture makeText(const std::string& fontFile, int pointSize, const std::string& text) override;
    /// An image of the given size (no pixels are kept); images made count in images().
    Texture makeImage(int width, int height, std::span<const std::uint32_t> rgba) override;
    void releaseTexture(const Texture&) override {}
    void letGoOfStillImages(std::span<const Rect> changing) override { stillChanging_.assign(changing.begin(), changing.end()); ++rests_; }
    void setViewSize(Size) override {}
    void beginFrame() override { ++frames_; }
    void draw(const Texture&, const Quad&) override { ++draws_; }
    void fill(Color3, std::uint8_t) override {}
    void endFrame() override {}
    bool saveFrame(const std::string&, std::string*) override { return false; }
    int frames() const { return frames_; }
    int draws() const { return draws_; }
    int images() const { return made_; }
    /// How often a scene said it rests, and where it said it may change the last time.
    int rests() const { return rests_; }
    const std::vector<Rect>& stillChanging() const { return stillChanging_; }

private:
    struct Image { std::string file; int width, height; };
    std::vector<Image> images_;
    int nextId_ = 2;
    int frames_ = 0;
    int draws_ = 0;
    int made_ = 0;
    int rests_ = 0;
    std::vector<Rect> stillChanging_;
};

/// A platform with no window, no sound and no clipboard, of a given visible size (none:
/// the design frame its surface is made for).
class NullPlatform final : public Platform {
public:
    NullPlatform() = default;
    explicit NullPlatform(Size visible) : visible_(visible) {}
    std::unique_ptr<Surface> createSurface(const std::string& name, const SurfaceAttributes& attributes,
                                           Size designFrame) override;
    AudioBackend& audio() override { return audio_; }
    bool setClipboardText(const std::string& text) override {
        clipboard = text;
        return clipboardWorks;
    }
    NullRenderer& renderer() { return renderer_; }
    void setVisibleSize(Size s) { visible_ = s; }
    /// The visible size of a surface made for `designFrame`.
    Size visibleSize(Size designFrame) const { return visible_.value_or(designFrame); }
    /// Hands over the queued `input`, as a window hands over its events.
    void pollInput(std::vector<InputEvent>& out) override {
        out.insert(out.end(), input.begin(), input.end());
        input.clear();
    }
    /// Hands over the queued `keys`.
    void pollKeys(std::vector<KeyEvent>& out) override {
        out.insert(out.end(), keys.begin(), keys.end());
        keys.clear();
    }

    std::string surfaceName;
    std::vector<InputEvent> input;  // events for the next pollInput
    std::vector<KeyEvent> keys;  // key events for the next pollKeys
    SurfaceAttributes attributes;
    std::string clipboard;
    bool clipboardWorks = true;  // false: the clipboard refuses what it is given

private:
    std::optional<Size> visible_;
    NullRenderer renderer_;
    SilentAudio audio_;
};

}  // namespace engine
