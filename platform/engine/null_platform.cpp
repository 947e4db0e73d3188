/*
 * Stands in for a real machine: the platform hands out surfaces that share its one renderer, and
 * the renderer makes up texture ids and sizes without touching a file, a font or a pixel. Surfaces
 * keep references into the platform, so it must outlive them. An image's size has to be declared
 * before it is loaded, since an unknown name yields id 0.
 */
#include "platform/engine/platform.h"

#include <cmath>

namespace engine {

namespace {

class NullSurface final : public Surface {
public:
    NullSurface(NullRenderer& renderer, const NullPlatform& platform, Size designFrame)
        : renderer_(renderer), platform_(platform), designFrame_(designFrame) {}
    Renderer& renderer() override { return renderer_; }
    Size visibleSize() const override { return platform_.visibleSize(designFrame_); }

private:
    NullRenderer& renderer_;
    const NullPlatform& platform_;
    Size designFrame_;
};

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): C3 A9 is one character, as
// only C3 counts.
int codePoints(const std::string& text) {
    int count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

void NullRenderer::setImageSize(const std::string& file, int width, int height) {
    for (Image& image : images_) {
        if (image.file == file) {
            image.width = width;
            image.height = height;
            return;
        }
    }
    images_.push_back({file, width, height});
}

Texture NullRenderer::loadImage(const std::string& file) {
    // Ids start at 2 because 0 means none and 1 is the placeholder. Entries keep their index, so a
    // file keeps its id.
    for (std::size_t i = 0; i < images_.size(); ++i)
        if (images_[i].file == file) return {static_cast<int>(i) + 2, images_[i].width, images_[i].height};
    return {};
}

Texture NullRenderer::makeText(const std::string& /*fontFile*/, int pointSize, const std::string& text) {
    if (text.empty()) return {};
    // Point size 20 and "abc" give 0.6 * 20 * 3 = 36 pixels.
    const double width = 0.6 * pointSize * codePoints(text);
    // Text textures get ids above every image's.
    return {1000000 + nextId_++, static_cast<int>(std::lround(width)), pointSize};
}

Texture NullRenderer::makeImage(int width, int height, std::span<const std::uint32_t> rgba) {
    // The sides are widened before multiplying, so a large product cannot overflow int.
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height)) return {};
    ++made_;
    return {1000000 + nextId_++, width, height};
}

std::unique_ptr<Surface> NullPlatform::createSurface(const std::string& name, const SurfaceAttributes& attrs,
                                                     Size designFrame) {
    surfaceName = name;
    attributes = attrs;
    return std::make_unique<NullSurface>(renderer_, *this, designFrame);
}

}  // namespace engine
