#pragma once
// What the scene graph needs of a drawing backend. The SDL backend implements it
// for windows and for headless drawing into memory; tests use a null renderer.

#include <cstdint>
#include <span>
#include <string>

#include "platform/engine/geometry.h"

namespace engine {

/// A texture made by a renderer. id 0 is "none". Sizes are in pixels of the image.
struct Texture {
    int id = 0;
    int width = 0;
    int height = 0;
};

/// One textured quad: dest is in engine points (lower-left origin, y up).
/// A negative width or height flips the image on that axis.
struct Quad {
    float x = 0, y = 0, width = 0, height = 0;
    std::uint8_t opacity = 255;
    Color3 color;  // multiplied with the texture's colours
};

class Renderer {
public:
    virtual ~Renderer() = default;

    /// Decodes an image file (a name relative to the asset folder). Returns id 0 when
    /// it cannot be loaded; the caller then asks for a placeholder.
    virtual Texture loadImage(const std::string& file) = 0;
    /// A visible stand-in of a fixed size for an image that could not be loaded.
    virtual Texture placeholder() = 0;
    /// Renders text in white with a TrueType font at a point size. id 0 on failure.
    virtual Texture makeText(const std::string& fontFile, int pointSize, const std::string& text) = 0;
    /// An image of width x height pixels, 0xRRGGBBAA each, row by row from the top (for
    /// shapes drawn in code). id 0 when it cannot be made; freed with releaseTexture.
    virtual Texture makeImage(int /*width*/, int /*height*/, std::span<const std::uint32_t> /*rgba*/) { return {}; }
    /// Frees a texture made by makeText or makeImage (images live as long as the renderer).
    virtual void releaseTexture(const Texture& texture) = 0;
    /// A scene went away: the images it drew that the scene after it did not prepare may
    /// let their pixels go before the next frame, and the others drawn before but not in
    /// the next frame after it (they are decoded again if they are drawn again).
    virtual void letGoOfUnusedImages() {}
    /// The scene stays but hides much of what it drew: the images the next frame does not
    /// draw, those prepared excepted, may let their pixels go after it.
    virtual void letGoOfUndrawnImages() {}
    /// The scene rests from the next frame on, and what it shows changes only within
    /// `changing` (view points): after that frame, the images it drew elsewhere may let
    /// their pixels go, save the picture the frame is drawn on (the backdrop, which a game
    /// started from it draws first) and those prepared; the window keeps showing them, and
    /// they are decoded again if they are drawn again.
    virtual void letGoOfStillImages(std::span<const Rect> /*changing*/) {}
    /// The next scene was made in this frame and prepared what it shows first: images
    /// prepared in earlier frames and not drawn since were for a scene that will not come.
    virtual void newSceneAsked() {}
    /// An image loaded by loadImage will be drawn soon: its pixels may be decoded ahead,
    /// off the frame loop, and kept until it is drawn.
    virtual void prepareImage(const Texture& /*texture*/) {}
    /// A frame that draws nothing: work made ahead for the frames to come may go on.
    virtual void idle() {}

    /// The part of a texture where anything shows (a pixel not wholly transparent), in the
    /// texture's pixels from its lower-left corner; all of it where the backend cannot tell.
    virtual Rect shownPart(const Texture& texture) const {
        return {{0, 0}, {float(texture.width), float(texture.height)}};
    }
    /// Sets the size, in engine points, that a frame covers; the backend fits it to its pixels.
    virtual void setViewSize(Size visible) = 0;
    virtual void beginFrame() = 0;
    /// Draws in the view: nothing of it reaches the margins around the view.
    virtual void draw(const Texture& texture, const Quad& quad) = 0;
    /// Draws in the margins around the view, under the view's picture; the quad is in
    /// engine points and reaches beyond the view. A picture too small for the margins
    /// is enlarged about the view's centre until it covers them. Where the view fills
    /// the screen there are no margins and this draws nothing.
    virtual void drawMargins(const Texture& /*texture*/, const Quad& /*quad*/) {}
    /// How many points of the screen (the window's points, a page's CSS pixels) one point
    /// of the view covers in this frame (asked after beginFrame): below 1 the view is
    /// shown smaller than it is laid out, so text drawn in it must be larger to stay readable.
    virtual float screenPointsPerViewPoint() const { return 1.0f; }
    /// True when this frame's screen shows margins around the view (asked after beginFrame).
    virtual bool hasMargins() const { return false; }
    /// Covers the whole screen, margins included, with a colour at an opacity (fades).
    virtual void fill(Color3 color, std::uint8_t opacity) = 0;
    virtual void endFrame() = 0;

    /// Writes the last finished frame as a PNG, checking every write and the close.
    /// False when it cannot; `why` (when given) then says why, with the path.
    virtual bool saveFrame(const std::string& pngPath, std::string* why = nullptr) = 0;
};

}  // namespace engine
