/*
 * Draws one image as a node, whose content size is the size of the texture that setTexture last
 * fetched from the engine.
 */
#include "platform/engine/sprite.h"

#include "platform/engine/engine.h"

namespace engine {

std::unique_ptr<Sprite> Sprite::create(Engine& engine, const std::string& file) {
    auto sprite = std::make_unique<Sprite>(engine);
    sprite->setTexture(file);
    return sprite;
}

void Sprite::setTexture(const std::string& file) {
    // Naming the same file again reports no change, though its texture is still fetched anew.
    if (file != file_) changedIfShown();
    file_ = file;
    texture_ = engine().image(file);
}

Size Sprite::contentSize() const {
    return {static_cast<float>(texture_.width), static_cast<float>(texture_.height)};
}

void Sprite::drawSelf(Renderer& renderer, const Transform& nodeToWorld) const {
    drawTexture(renderer, nodeToWorld, texture_);
}

}  // namespace engine
