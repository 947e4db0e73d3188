/*
 * Keeps a tree of owned nodes, places them in nested coordinate spaces and draws them in z-order.
 * Placement is computed on demand by walking up the parents, while drawing passes the composed
 * transform down from visit to visit. Actions, timers and touch listeners live in the engine,
 * keyed by the node, so a node needs an engine before it can run them and must withdraw from it
 * when destroyed. Changes to what is drawn bump one counter shared by all nodes.
 */
#include "platform/engine/node.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/action.h"
#include "platform/engine/engine.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene.h"

namespace engine {

Node::Node() = default;

Node::Node(Engine& engine) : engine_(&engine) {}

Node::~Node() {
    // A hidden or parentless node leaves the picture as it was, so its end is not counted as a
    // change.
    if (visible_ && parent_) pictureChanged();
    // The scheduler and the dispatcher hold plain pointers to us; drop them
    // before the children (which do the same for themselves) go.
    if (engine_) {
        engine_->scheduler().unscheduleAll(*this);
        engine_->scheduler().removeActions(*this);
        engine_->touches().removeListener(*this);
    }
}

Engine& Node::engine() const {
    assert(engine_ && "This node serves no engine yet: make it for one, or add it to a tree that has one");
    return *engine_;
}

void Node::adoptEngine(Engine& engine) {
    if (engine_) {
        // A tree that has an engine gives it to every node added to it, so the subtree has it already.
        assert(engine_ == &engine && "A node made for one engine cannot join the tree of another");
        return;
    }
    engine_ = &engine;
    // Children added before this node had an engine get it now, down through the whole subtree.
    for (const auto& child : children_) child->adoptEngine(engine);
}

// --- tree --------------------------------------------------------------------

Node* Node::addChild(std::unique_ptr<Node> child, int zOrder) {
    if (!child) return nullptr;
    // Taken before the move below empties the pointer; the node stays valid because children_ then
    // owns it.
    Node* raw = child.get();
    raw->parent_ = this;
    raw->zOrder_ = zOrder;
    if (engine_) raw->adoptEngine(*engine_);
    children_.push_back(std::move(child));
    drawOrderDirty_ = true;
    if (raw->visible_) pictureChanged();
    return raw;
}

const std::vector<Node*>& Node::childrenInDrawOrder() const {
    // The sorted list is a cache, rebuilt on the first request after a child is added. Callers get
    // a reference to it, so a later rebuild changes the list they hold.
    if (drawOrderDirty_ || drawOrder_.size() != children_.size()) {
        drawOrder_.clear();
        drawOrder_.reserve(children_.size());
        for (const auto& child : children_) drawOrder_.push_back(child.get());
        // Stable: equal z-orders keep the order they were added in.
        std::stable_sort(drawOrder_.begin(), drawOrder_.end(),
                         [](const Node* a, const Node* b) { return a->zOrder_ < b->zOrder_; });
        drawOrderDirty_ = false;
    }
    return drawOrder_;
}

Scene* Node::scene() const {
    const Node* root = this;
    while (root->parent_) root = root->parent_;
    // The cast gives null when the topmost node is not a scene, as in a tree not yet placed in
    // one.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// --- placement ---------------------------------------------------------------

Transform Node::localTransform() const {
    Transform t;
    t.scaleX = scaleX_;
    t.scaleY = scaleY_;
    if (positionIsOrigin()) {
        t.x = position_.x;
        t.y = position_.y;
    } else {
        // Node space has its origin at the content's lower-left corner; the
        // position is where the content's centre lands in the parent.
        const Size size = contentSize();
        // The scaled half width is taken off: position 100, width 40 and scale 2 put the left edge
        // at 60.
        t.x = position_.x - 0.5f * size.width * scaleX_;
        t.y = position_.y - 0.5f * size.height * scaleY_;
    }
    return t;
}

Rect Node::boundingBox() const {
    const Transform t = localTransform();
    const Size size = contentSize();
    // Width and height keep the sign of the scale here. With position 100, width 40 and scale -1,
    // t.x is 120 and w is -40; the flip below makes that x 80 and w 40.
    float w = size.width * scaleX_;
    float h = size.height * scaleY_;
    float x = t.x;
    float y = t.y;
    // A negative scale mirrors the box; keep the origin at its lower-left corner.
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    return {{x, y}, {w, h}};
}

namespace {

// Applies inner first, then outer. An outer offset of 10 with scale 2 and an inner offset of 5
// with scale 3 give offset 20 and scale 6.
Transform compose(const Transform& outer, const Transform& inner) {
    return {outer.x + inner.x * outer.scaleX, outer.y + inner.y * outer.scaleY, outer.scaleX * inner.scaleX,
            outer.scaleY * inner.scaleY};
}

float inverseApply(float world, float offset, float scale) {
    // A node scaled to 0 squeezes its whole space into one point; map back to its origin.
    return scale == 0.0f ? 0.0f : (world - offset) / scale;
}

}  // namespace

Transform Node::nodeToWorld() const {
    Transform t = localTransform();
    // Each ancestor goes on the outside, from the nearest up to the root; the reverse order would
    // scale the offsets wrongly.
    for (const Node* p = parent_; p; p = p->parent_) t = compose(p->localTransform(), t);
    return t;
}

Vec2 Node::worldToNode(Vec2 world) const {
    const Transform t = nodeToWorld();
    return {inverseApply(world.x, t.x, t.scaleX), inverseApply(world.y, t.y, t.scaleY)};
}

// The position is already in the parent's space, so the parent's transform is applied and not the
// node's own.
Vec2 Node::worldPosition() const { return parent_ ? parent_->nodeToWorld().apply(position_) : position_; }

Rect Node::worldBoundingBox() const {
    const Rect box = boundingBox();
    if (!parent_) return box;
    const Transform toWorld = parent_->nodeToWorld();
    const Vec2 a = toWorld.apply(box.origin);
    const Vec2 b = toWorld.apply({box.maxX(), box.maxY()});
    // A negative scale on an ancestor swaps the corners, so the lower and upper ones are picked
    // again on each axis.
    const Vec2 low{std::min(a.x, b.x), std::min(a.y, b.y)};
    return {low, {std::max(a.x, b.x) - low.x, std::max(a.y, b.y) - low.y}};
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

// --- actions -----------------------------------------------------------------

void Node::runAction(std::unique_ptr<Action> action) {
    if (!action) return;
    assert(engine_ && "An action needs an engine to run it: make the node for one, or add it to a tree that has one");
    // Where asserts are compiled out, a node without an engine drops the action here, and it is
    // destroyed on return.
    if (engine_) engine_->scheduler().addAction(*this, std::move(action));
}

void Node::stopAllActions() {
    if (engine_) engine_->scheduler().removeActions(*this);
}

int Node::runningActions() const { return engine_ ? engine_->scheduler().actionCount(*this) : 0; }

// --- timers ------------------------------------------------------------------

void Node::scheduleTimer(TimerFn fn, double interval, bool repeat) {
    assert(engine_ && "A timer needs an engine to fire it: make the node for one, or add it to a tree that has one");
    // The node goes along with the function, because the scheduler tells timers apart by the pair.
    if (engine_) engine_->scheduler().schedule(*this, fn, interval, repeat);
}

void Node::unscheduleTimer(TimerFn fn) {
    if (engine_) engine_->scheduler().unschedule(*this, fn);
}

bool Node::isTimerScheduled(TimerFn fn) const { return engine_ && engine_->scheduler().isScheduled(*this, fn); }

void Node::unscheduleAll() {
    if (engine_) engine_->scheduler().unscheduleAll(*this);
}

// --- drawing -----------------------------------------------------------------

void Node::visit(Renderer& renderer, const Transform& parentToWorld) const {
    // A hidden subtree, or a node faded out with nothing under it, costs nothing.
    if (!visible_ || (opacity_ == 0 && children_.empty())) return;
    // Composed once here and handed to the children, which saves each of them the walk up the
    // tree.
    const Transform toWorld = compose(parentToWorld, localTransform());
    const auto& ordered = childrenInDrawOrder();
    std::size_t i = 0;
    // Children with a negative z-order go behind the node's own content. With z-orders -1, 0 and
    // 2, the order is -1, the node itself, 0, 2.
    for (; i < ordered.size() && ordered[i]->zOrder_ < 0; ++i) ordered[i]->visit(renderer, toWorld);
    // Opacity covers only the node's own content: at 0 it is skipped, yet its children are still
    // drawn with their own opacity.
    if (opacity_ > 0) drawSelf(renderer, toWorld);
    for (; i < ordered.size(); ++i) ordered[i]->visit(renderer, toWorld);
}

void Node::drawTexture(Renderer& renderer, const Transform& nodeToWorld, const Texture& texture, Color3 color) const {
    // A texture id of 0 means there is no image to draw.
    if (texture.id == 0) return;
    const Size size = contentSize();
    Quad quad;
    quad.x = nodeToWorld.x;
    quad.y = nodeToWorld.y;
    // The quad takes the node's content size and not the texture's, so an image of another size is
    // stretched to fit. A mirrored node gives a negative width or height.
    quad.width = size.width * nodeToWorld.scaleX;
    quad.height = size.height * nodeToWorld.scaleY;
    if (quad.width == 0.0f || quad.height == 0.0f) return;  // scaled to nothing
    quad.opacity = opacity_;
    quad.color = color;
    renderer.draw(texture, quad);
}

}  // namespace engine
