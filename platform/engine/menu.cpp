/*
 * Draws image items and turns touches into calls of their callbacks. A touch that begins on an
 * item stores it in pressed_; moves switch its highlight as the touch leaves and returns, and the
 * end or a cancel clears it. The callback runs only if the touch ends over that same item. Each
 * hit test takes the point from engine space to the parent's space and then to the menu's own,
 * where the items' boxes lie.
 */
#include "platform/engine/menu.h"

#include "platform/engine/engine.h"

namespace engine {

// --- MenuItem ------------------------------------------------------------------

std::unique_ptr<MenuItem> MenuItem::create(Engine& engine, const std::string& normalImage,
                                           const std::string& selectedImage, Callback callback) {
    auto item = std::make_unique<MenuItem>(engine);
    item->normalFile_ = normalImage;
    item->selectedFile_ = selectedImage;
    item->callback_ = std::move(callback);
    item->normalTexture_ = engine.image(normalImage);
    // Without a selected image both states share the normal texture, so selecting the item leaves
    // its look unchanged.
    item->selectedTexture_ = selectedImage.empty() ? item->normalTexture_ : engine.image(selectedImage);
    return item;
}

// The normal image alone sets the size, so the touch area stays the same while the item is
// selected.
Size MenuItem::contentSize() const {
    return {static_cast<float>(normalTexture_.width), static_cast<float>(normalTexture_.height)};
}

void MenuItem::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    changedIfShown();
}

void MenuItem::activate() {
    if (!callback_) return;
    // The callback may destroy this item (a new scene, a rebuilt menu): run a copy.
    const Callback callback = callback_;
    callback(*this);
}

void MenuItem::drawSelf(Renderer& renderer, const Transform& nodeToWorld) const {
    // A selected texture with id 0 falls back to the normal one, so a pressed item does not
    // vanish.
    drawTexture(renderer, nodeToWorld, selected_ && selectedTexture_.id != 0 ? selectedTexture_ : normalTexture_);
}

// --- Menu ------------------------------------------------------------------------

std::unique_ptr<Menu> Menu::create(Engine& engine, std::vector<std::unique_ptr<MenuItem>> items) {
    auto menu = std::make_unique<Menu>(engine);
    for (auto& item : items) menu->add(std::move(item));
    return menu;
}

Menu::Menu(Engine& engine) : Node(engine) {
    setContentSize(engine.visibleSize());
    installListener();
}

MenuItem* Menu::itemAt(Vec2 pointInParent) const {
    if (!isVisibleInTree()) return nullptr;
    const Transform t = localTransform();
    // A menu scaled to zero on either axis has no inverse mapping, and the division below needs a
    // nonzero scale.
    if (t.scaleX == 0.0f || t.scaleY == 0.0f) return nullptr;
    // Undoes localTransform: with the menu at x 100 and scale 2, a parent point at x 140 becomes
    // 20.
    const Vec2 local{(pointInParent.x - t.x) / t.scaleX, (pointInParent.y - t.y) / t.scaleY};
    // The item drawn on top wins where items overlap.
    const auto& ordered = childrenInDrawOrder();
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->boundingBox().containsPoint(local)) return item;
    }
    return nullptr;
}

MenuItem* Menu::itemAtWorld(Vec2 world) const { return itemAt(parent() ? parent()->worldToNode(world) : world); }

void Menu::installListener() {
    auto listener = std::make_unique<TouchListener>();
    listener->swallowTouches = true;
    listener->onBegan = [this](Touch& touch) {
        MenuItem* item = itemAtWorld(touch.location);
        if (!item) return false;
        // Drops the highlight of an item still held, so that pressed_ stays the one item to reset
        // later.
        if (pressed_) pressed_->setSelected(false);
        pressed_ = item;
        item->setSelected(true);
        return true;
    };
    listener->onMoved = [this](Touch& touch) {
        if (pressed_) pressed_->setSelected(itemAtWorld(touch.location) == pressed_);
    };
    listener->onEnded = [this](Touch& touch) {
        MenuItem* item = pressed_;
        // Cleared before the callback can run, since no member may be touched after it.
        pressed_ = nullptr;
        if (!item) return;
        item->setSelected(false);
        // Last thing: the callback may destroy this menu.
        if (itemAtWorld(touch.location) == item) item->activate();
    };
    listener->onCancelled = [this](Touch&) {
        if (pressed_) pressed_->setSelected(false);
        pressed_ = nullptr;
    };
    engine().touches().addListener(*this, std::move(listener));
}

}  // namespace engine
