/*
 * Shows a line of text as a texture that is rendered once and kept until the text changes.
 * create() and setString() store their values and call rebuild(), which owns the change of
 * texture; drawing and measuring only read the result.
 */
#include "platform/engine/label.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace engine {

std::unique_ptr<Label> Label::create(Engine& engine, const std::string& text, const std::string& fontFile,
                                     int pointSize) {
    auto label = std::make_unique<Label>(engine);
    label->text_ = text;
    label->font_ = fontFile;
    label->pointSize_ = pointSize;
    // Comes last, as it reads the three fields set above.
    label->rebuild();
    return label;
}

Label::~Label() {
    // The renderer may already be gone, and then there is nothing to give the texture back to.
    Renderer* renderer = engine().renderer();
    if (renderer && texture_.id != 0) renderer->releaseTexture(texture_);
}

void Label::setString(const std::string& text) {
    if (text == text_) return;  // rendering text is costly; only a change re-renders
    text_ = text;
    changedIfShown();
    rebuild();
}

void Label::rebuild() {
    Engine& eng = engine();
    Renderer* renderer = eng.renderer();
    if (!renderer) {
        texture_ = {};
        return;
    }
    // The old texture goes back first; empty text then leaves id 0, which draws nothing and
    // measures 0 by 0.
    if (texture_.id != 0) renderer->releaseTexture(texture_);
    texture_ = {};
    if (text_.empty()) return;
    texture_ = renderer->makeText(font_, pointSize_, text_);
    // The font's name is part of the key, so reports for different fonts stay apart.
    if (texture_.id == 0 && eng.firstReport("font:" + font_)) problem("missing font: %s", font_.c_str());
}

Size Label::contentSize() const {
    return {static_cast<float>(texture_.width), static_cast<float>(texture_.height)};
}

void Label::drawSelf(Renderer& renderer, const Transform& nodeToWorld) const {
    if (texture_.id != 0) drawTexture(renderer, nodeToWorld, texture_, color_);
}

}  // namespace engine
