#pragma once
// The engine's Renderer on an SDL_Renderer: frames drawn from the textures of a
// TextureCache, opacity and colour as texture modulation, the view stretched to
// its field of the output's pixels (all of it, or the part of the view's shape
// between margins that show a backdrop), and frames saved as PNG. A frame's draws
// are kept until it ends, so that whatever an opaque picture over the whole field
// hides is not drawn at all (a background hides what lies under it). On the CPU only
// what changed since the last frame is drawn again and shown (see sdl_dirty_region.h).
// The same code draws into a window and into memory, so both give the same pixels on
// the software path.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/renderer.h"
#include "platform/engine/sdl/sdl_dirty_region.h"
#include "platform/engine/sdl/sdl_texture_cache.h"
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
    /// On the CPU without a window: the surface the renderer draws into, which the fade's
    /// veil is blended into directly (a window's renderer draws into the window's surface).
    void setSurface(SDL_Surface* surface) { surface_ = surface; }
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    Texture loadImage(const std::string& file) override;
    Texture placeholder() override;
    Texture makeText(const std::string& fontFile, int pointSize, const std::string& text) override;
    Rect shownPart(const Texture& texture) const override;
    Texture makeImage(int width, int height, std::span<const std::uint32_t> rgba) override;
    void releaseTexture(const Texture& texture) override;
    void letGoOfUnusedImages() override;
    void letGoOfUndrawnImages() override { textures_.letGoOfUndrawn(); }
    void letGoOfStillImages(std::span<const Rect> changing) override;
    void newSceneAsked() override { textures_.newSceneAsked(); }
    void prepareImage(const Texture& texture) override;
    void idle() override { textures_.idle(); }

    void setViewSize(Size visible) override { view_ = visible; }
    /// Keep: the view keeps its shape, centred between margins; Stretch (the default): it covers the output.
    void setFit(Fit fit) { fit_ = fit; }
    /// The output's pixels per window point (2 on a double-density screen). Text is
    /// rendered at that many times its point size, and still measured in points, so
    /// it stays sharp where the output has more pixels than the window has points.
    void setPixelDensity(float density) { density_ = density > 0 ? density : 1.0f; }
    float pixelDensity() const { return density_; }
    void beginFrame() override;
    void draw(const Texture& texture, const Quad& quad) override;
    void drawMargins(const Texture& texture, const Quad& quad) override;
    bool hasMargins() const override { return transform_.hasMargins(); }
    float screenPointsPerViewPoint() const override;
    void fill(Color3 color, std::uint8_t opacity) override;
    void endFrame() override;
    bool saveFrame(const std::string& pngPath, std::string* why = nullptr) override;
    /// The last finished frame's pixels, 0x00RRGGBB row by row from the top, into `pixels`
    /// (resized); false where saveFrame would fail.
    bool readFrame(std::vector<std::uint32_t>& pixels, int& width, int& height);

    /// True (the default): on the CPU a frame draws and shows only what changed since the
    /// last one; false: every frame whole, as the GPU path always does.
    void setRedrawsChangesOnly(bool changesOnly) {
        changesOnly_ = changesOnly;
        wholeNext_ = true;
    }
    /// The next frame is drawn and shown whole (the window was uncovered or resized).
    void redrawWhole() { wholeNext_ = true; }
    /// What the last frame drew: whole, or the parts of the output that changed.
    const Repaint& lastRepaint() const { return *lastRepaint_; }
    /// The draws and fills the last frame gave SDL.
    int lastFrameDraws() const { return issued_; }

    /// The size in engine points that a frame covers.
    Size viewSize() const { return view_; }
    /// The bytes the decoded images and their stretched copies take now.
    std::size_t pixelBytes() const { return textures_.pixelBytes(); }
    /// The SDL driver's name ("software", "opengl", ...).
    std::string driverName() const;

private:
    /// One draw or fill of the frame, kept until endFrame.
    struct Command {
        int texture = 0;  // 0: a fill of the whole output
        PixelQuad pixels;
        std::uint8_t opacity = 255;
        Color3 color;
        SDL_Rect source{};  // a part of the texture (margins only); empty: all of it
    };
    /// True when a command paints every pixel of the field opaquely.
    bool coversField(const Command& command);
    /// The look of a command and where it draws, within `within`.
    DrawnItem describe(const Command& command, const SDL_Rect& within, const SDL_Rect* shownIn, int places);
    /// Draws a command that can show only within the `places` rectangles `shownIn`.
    void issue(const Command& command, const SDL_Rect* shownIn, int places);
    void drawRows(SDL_Texture* row, const SDL_FRect& rect, int rows);
    /// On the CPU, the pixels SDL draws into, with all it was given drawn, and the part of
    /// them the clip leaves (`clip`); null where the game cannot write them itself.
    SDL_Surface* cpuPixels(SDL_Rect& clip);
    /// A translucent fill of the output (within the clip), blended straight into the
    /// pixels SDL draws into; false where SDL has to draw it.
    bool blendFillOnCpu(Color3 color, std::uint8_t opacity);
    /// `from` of an opaque picture copied one to one to `to` (within the clip), its colour
    /// modulated by `shade`, straight into the pixels SDL draws into; false where SDL has to.
    bool shadedCopyOnCpu(SDL_Texture* picture, const SDL_Rect& from, const SDL_Rect& to, Color3 shade);
    /// A translucent picture stretched to `rect` within the clip, blended with its look,
    /// straight into the pixels SDL draws into; false where SDL has to draw it.
    bool blendedStretchOnCpu(const Modulated& picture, const SDL_FRect& rect);
    /// A picture drawn stretched to `rect` where it reaches past the output's edges, as
    /// SDL draws it, but only the part that shows stretched, a band of rows at a time (SDL
    /// stretches all of it into a surface of its own first, every draw). False where SDL
    /// draws it as it is: not stretched, within the output, or pixels that cannot be read.
    bool drawShownPart(const Modulated& picture, const SDL_FRect& rect);
    /// The margins: the backdrop's draws clipped to each strip around the field.
    void issueMargins();
    /// The frame whole, from commands_[first] on (all of them under the black the frame
    /// starts from when `onBlack`), and shown whole.
    void drawWhole(std::size_t first, bool onBlack);
    /// Only the parts of the frame that changed, and shows only those.
    void drawParts(std::size_t first, bool onBlack, const std::vector<SDL_Rect>& parts);
    /// After a frame of a scene that rests: the images it drew that lie outside what may
    /// change, the backdrop from `first` and the margins' excepted, let their pixels go.
    void letGoOfStill(std::size_t first, bool onBlack);
    /// Works out what this frame must draw again, and keeps its draw list for the next.
    const Repaint& planRepaint(std::size_t first, bool onBlack);

    bool outputSize(int& width, int& height) const;

    struct DestroyRenderer {
        void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    };
    std::unique_ptr<SDL_Renderer, DestroyRenderer> renderer_;  // outlives the textures made with it
    TextureCache textures_;
    Size view_;
    Fit fit_ = Fit::Stretch;
    float density_ = 1.0f;
    bool offscreenFrame_;
    bool onCpu_;                    // stretched copies pay off
    int outputPixels_ = 0;          // width x height of the output, to bound stretched copies
    long frame_ = 0;                // frames begun
    SDL_Texture* offscreen_ = nullptr;  // the offscreen frame, when offscreenFrame_
    SDL_Surface* surface_ = nullptr;    // drawn into without a window (setSurface)
    int frameWidth_ = 0, frameHeight_ = 0;
    int outputWidth_ = 0, outputHeight_ = 0;
    SDL_Rect within_{};             // where the field's pictures can show: the field, or all of the output
    SDL_Rect strips_[4]{};          // the margins around the field
    int stripCount_ = 0;
    ViewTransform transform_;
    std::vector<Command> commands_;  // this frame's, reused
    std::vector<Command> margins_;   // this frame's draws in the margins, reused
    bool resting_ = false;           // the scene rests after this frame: letGoOfStill
    std::vector<Rect> changing_;     // where it may still change, in view points
    std::vector<int> kept_, still_;  // reused by letGoOfStill

    // Drawing only what changed.
    bool changesOnly_ = true;
    bool wholeNext_ = true;                   // the output holds nothing this renderer can build on
    SDL_Rect lastField_{};                    // the field, and the output's size, of the last frame
    int lastWidth_ = 0, lastHeight_ = 0;
    std::vector<DrawnItem> drawn_, lastDrawn_;              // the field's draws, this frame's and the last's
    std::vector<DrawnItem> marginLooks_, lastMarginLooks_;  // and the margins'
    RepaintPlanner planner_;
    Repaint wholeRepaint_;                    // {whole}, for a frame drawn whole without a plan
    const Repaint* lastRepaint_ = &wholeRepaint_;
    int issued_ = 0;                          // draws and fills given to SDL this frame
    SDL_Texture* band_ = nullptr;             // the rows of a stretched picture's part on their way, drawShownPart's
    Modulated bandLook_;                      // and the modulation last set on it
    int bandRows_ = 0;
};

}  // namespace engine::sdl
