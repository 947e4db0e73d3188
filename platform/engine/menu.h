#pragma once
// Menus: nodes holding menu items. A menu claims a touch that begins on one of
// its visible items (the item and all its ancestors visible) and calls that
// item's callback when the touch ends on the same item. Item positions are
// relative to the menu's origin.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/sprite.h"

namespace engine {

class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem&)>;

    /// An item drawn from a normal and a selected image; with no callback, choosing it does nothing.
    static std::unique_ptr<MenuItem> create(Engine& engine, const std::string& normalImage,
                                            const std::string& selectedImage, Callback callback = {});
    /// The same, calling a member function of a target when chosen.
    template <class T>
    static std::unique_ptr<MenuItem> create(Engine& engine, const std::string& normalImage,
                                            const std::string& selectedImage, T* target, void (T::*fn)(MenuItem&)) {
        return create(engine, normalImage, selectedImage, [target, fn](MenuItem& item) { (target->*fn)(item); });
    }
    explicit MenuItem(Engine& engine) : Node(engine) {}
    const char* typeName() const override { return "MenuItem"; }

    Size contentSize() const override;
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void activate();
    const std::string& imageFile() const { return normalFile_; }

protected:
    void drawSelf(Renderer& renderer, const Transform& nodeToWorld) const override;

private:
    std::string normalFile_, selectedFile_;
    Texture normalTexture_, selectedTexture_;
    bool selected_ = false;
    Callback callback_;
};

class Menu : public Node {
public:
    /// Makes a menu holding the items in the order given. It installs its own touch listener.
    static std::unique_ptr<Menu> create(Engine& engine, std::vector<std::unique_ptr<MenuItem>> items);
    template <class... I>
    static std::unique_ptr<Menu> create(Engine& engine, std::unique_ptr<I>... items) {
        std::vector<std::unique_ptr<MenuItem>> list;
        (list.push_back(std::move(items)), ...);
        return create(engine, std::move(list));
    }
    explicit Menu(Engine& engine);
    const char* typeName() const override { return "Menu"; }
    bool positionIsOrigin() const override { return true; }

    /// The visible item under a point in the menu's parent space, or null.
    MenuItem* itemAt(Vec2 pointInParent) const;

private:
    void installListener();
    /// The visible item under a point in engine points, or null.
    MenuItem* itemAtWorld(Vec2 world) const;
    MenuItem* pressed_ = nullptr;
};

}  // namespace engine
