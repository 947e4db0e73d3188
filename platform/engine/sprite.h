#pragma once
// A node that draws an image file (a name relative to the asset folder).

#include <memory>
#include <string>

#include "platform/engine/node.h"
#include "platform/engine/renderer.h"

namespace engine {

class Sprite : public Node {
public:
    /// Makes a sprite from an image file. A file that cannot be loaded is logged
    /// once and drawn as a placeholder; the sprite is still made.
    static std::unique_ptr<Sprite> create(Engine& engine, const std::string& file);
    /// A sprite with no image yet (see setTexture).
    explicit Sprite(Engine& engine) : Node(engine) {}
    const char* typeName() const override { return "Sprite"; }

    /// Changes the image; the content size becomes the new image's size.
    void setTexture(const std::string& file);
    const std::string& imageFile() const { return file_; }
    Size contentSize() const override;

protected:
    void drawSelf(Renderer& renderer, const Transform& nodeToWorld) const override;

private:
    std::string file_;
    Texture texture_;
};

}  // namespace engine
