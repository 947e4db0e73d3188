#pragma once
// The engine's Renderer on an SDL_Renderer: textures made once per image file,
// fonts opened once per file and size, opacity and colour as texture modulation,
// and the view stretched to the output's pixels. A frame's draws are kept until it
// ends, so that whatever an opaque picture over the whole output hides is not
// drawn at all (a background hides what lies under it). The same code draws into a
// window and into memory, so both give the same pixels on the software path.

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/renderer.h"
#include "platform/engine/sdl/sdl_view.h"

namespace engine::sdl {

class SdlRenderer final : public Renderer {
public:
    /// Draws with `renderer` (owned from now on). `offscreenFrame` draws each frame
    /// into a texture first, so it can still be read back after it was presented
    /// (accelerated renderers lose the back buffer on present); it is for GPU
    /// renderers, and without it the renderer is taken to draw on the CPU.
    SdlRenderer(SDL_Renderer* renderer, std::string assetDir, Size view, bool offscreenFrame);
    ~SdlRenderer() override;
    /// An accelerated renderer only: false draws straight into the window, saving a
    /// whole-frame copy a frame, and saveFrame then fails. True (the default) keeps
    /// the offscreen frame.
    void setFramesReadable(bool readable) { offscreenFrame_ = readable && !onCpu_; }
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    Texture loadImage(const std::string& file) override;
    Texture placeholder() override;
    Texture makeText(const std::string& fontFile, int pointSize, const std::string& text) override;
    void releaseTexture(const Texture& texture) override;

    void setViewSize(Size visible) override { view_ = visible; }
    void beginFrame() override;
    void draw(const Texture& texture, const Quad& quad) override;
    void fill(Color3 color, std::uint8_t opacity) override;
    void endFrame() override;
    bool saveFrame(const std::string& pngPath) override;

    /// The size in engine points that a frame covers.
    Size viewSize() const { return view_; }
    /// The SDL driver's name ("software", "opengl", ...).
    std::string driverName() const;

private:
    /// An SDL texture with the modulation last set on it, so unchanged values are not set again.
    struct Modulated {
        SDL_Texture* texture = nullptr;
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        std::uint8_t alpha = 255;
        Color3 color;
    };
    /// A copy of a texture at one drawn size and flip. On the CPU a scaled or
    /// mirrored blit costs several times a plain one, so a sprite that keeps its
    /// size on screen is stretched once and then copied. The copy is made once a
    /// size has been drawn in several frames running, not while it changes (a
    /// scale action), so animations neither allocate nor stretch every frame.
    struct SizedCopy {
        Modulated copy;  // no texture yet: only asked for
        int width = 0, height = 0;
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        long lastFrame = 0;    // the frame it was last drawn in
        int framesRunning = 0;  // frames in a row it was drawn in, up to lastFrame
    };
    static constexpr int kStableFrames = 8;         // frames in a row before a copy is made
    static constexpr std::size_t kSizedCopies = 4;  // per texture
    struct Entry {
        Modulated own;
        int width = 0, height = 0;
        bool translucent = false;  // some pixel has alpha below 255
        bool image = false;        // lives as long as the renderer
        std::vector<SizedCopy> sized;
    };

    /// One draw or fill of the frame, kept until endFrame.
    struct Command {
        int texture = 0;  // 0: a fill of the whole output
        PixelQuad pixels;
        std::uint8_t opacity = 255;
        Color3 color;
    };
    /// True when a command paints every pixel of the output opaquely.
    bool coversOutput(const Command& command);
    void issue(const Command& command);

    std::string resolve(const std::string& file) const;
    Texture addTexture(SDL_Surface* surface, bool image);
    Entry* entry(int id);
    void modulate(Modulated& m, bool translucent, std::uint8_t opacity, Color3 color);
    /// The texture to copy unscaled for a draw at `pixels`, or null to draw the entry scaled.
    Modulated* sizedCopy(Entry& e, const PixelQuad& pixels);
    bool stretch(const Entry& e, SizedCopy& sized);
    void destroy(Entry& e);
    TTF_Font* font(const std::string& file, int pointSize);
    bool outputSize(int& width, int& height) const;

    SDL_Renderer* renderer_;
    std::string assetDir_;
    Size view_;
    bool offscreenFrame_;
    bool onCpu_;                    // stretched copies pay off
    int outputPixels_ = 0;          // width x height of the output, to bound stretched copies
    long frame_ = 0;                // frames begun
    SDL_Texture* offscreen_ = nullptr;  // the offscreen frame, when offscreenFrame_
    int frameWidth_ = 0, frameHeight_ = 0;
    int outputWidth_ = 0, outputHeight_ = 0;
    ViewTransform transform_;
    std::vector<Command> commands_;  // this frame's, reused

    std::vector<Entry> entries_;  // index = texture id; 0 is "none"
    std::vector<int> freeIds_;    // released text textures
    std::unordered_map<std::string, Texture> images_;  // failures are kept as id 0
    int placeholderId_ = 0;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;  // null: cannot be opened
    std::map<std::string, std::string> fontFiles_;             // the bytes the fonts of a file are opened on
};

}  // namespace engine::sdl
