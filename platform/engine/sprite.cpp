#include "platform/engine/sprite.h"

#include "platform/engine/engine.h"

namespace engine {

std::unique_ptr<Sprite> Sprite::create(const std::string& file) {
    auto sprite = std::make_unique<Sprite>();
    sprite->setTexture(file);
    return sprite;
}

void Sprite::setTexture(const std::string& file) {
    if (file != file_) changedIfShown();
    file_ = file;
    Engine* eng = Engine::current();
    texture_ = eng ? eng->image(file) : Texture{};
}

Size Sprite::contentSize() const {
    return {static_cast<float>(texture_.width), static_cast<float>(texture_.height)};
}

void Sprite::drawSelf(Renderer& renderer, const Transform& nodeToWorld) const {
    drawTexture(renderer, nodeToWorld, texture_);
}

}  // namespace engine
