#pragma once
// A node that draws a line of text in a TrueType font at a point size and colour.

#include <memory>
#include <string>

#include "platform/engine/node.h"
#include "platform/engine/renderer.h"

namespace engine {

class Label : public Node {
public:
    /// A missing font is logged once; the label is made and draws nothing.
    static std::unique_ptr<Label> create(Engine& engine, const std::string& text, const std::string& fontFile,
                                         int pointSize);
    explicit Label(Engine& engine) : Node(engine) {}
    ~Label() override;
    const char* typeName() const override { return "Label"; }

    void setString(const std::string& text);
    const std::string& string() const { return text_; }
    const std::string& fontFile() const { return font_; }
    int pointSize() const { return pointSize_; }
    void setColor(Color3 color) {
        if (color == color_) return;
        color_ = color;
        changedIfShown();
    }
    Color3 color() const { return color_; }
    Size contentSize() const override;

protected:
    void drawSelf(Renderer& renderer, const Transform& nodeToWorld) const override;

private:
    void rebuild();
    std::string text_;
    std::string font_;
    int pointSize_ = 12;
    Color3 color_;
    Texture texture_;
};

}  // namespace engine
