#pragma once
// The scene graph's node: position (of its centre), scale, visibility, opacity,
// z-order and children it owns. Actions and timers bound to a node advance only
// while the node belongs to the running scene (or the scene being faded in).
// Every node serves one engine: the one it was made for, or else the one of the
// tree it joins. Its actions, timers and touch listener live in that engine.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/geometry.h"

namespace engine {

class Action;
class Engine;
class Renderer;
class Scene;
struct Texture;

/// A member function that a timer calls, with the seconds since it last ran.
class Node;
using TimerFn = void (Node::*)(float);

/// Maps node space to engine points: p' = offset + p * scale (no rotation).
struct Transform {
    float x = 0, y = 0, scaleX = 1, scaleY = 1;
    Vec2 apply(Vec2 p) const { return {x + p.x * scaleX, y + p.y * scaleY}; }
};

class Node {
public:
    /// A node that takes its engine from the tree it is added to.
    Node();
    /// A node made for an engine (the kinds that need one while they are made take it).
    explicit Node(Engine& engine);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    /// The name shown in node dumps (the game names nodes after their fields).
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }
    /// The node's kind in dumps: "Node", "Sprite", "Label", "Menu", "MenuItem", "Layer", "Scene".
    virtual const char* typeName() const { return "Node"; }

    // --- tree ---------------------------------------------------------------
    /// Adds a child at a z-order (0 when not given); the node owns it. Returns the child.
    Node* addChild(std::unique_ptr<Node> child, int zOrder = 0);
    template <class T>
    T* add(std::unique_ptr<T> child, int zOrder = 0) {
        T* raw = child.get();
        addChild(std::unique_ptr<Node>(child.release()), zOrder);
        return raw;
    }
    Node* parent() const { return parent_; }
    /// Children in the order they were added.
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    /// Children in drawing order: by z-order, then by the order added.
    const std::vector<Node*>& childrenInDrawOrder() const;
    int zOrder() const { return zOrder_; }
    /// The scene this node belongs to, or null.
    Scene* scene() const;

    // --- engine -------------------------------------------------------------
    /// False for a node not made for an engine that has not yet joined a tree that has one.
    bool hasEngine() const { return engine_ != nullptr; }
    /// The engine this node serves; only for a node that has one (see hasEngine).
    Engine& engine() const;

    // --- placement ----------------------------------------------------------
    void setPosition(Vec2 p) {
        if (p == position_) return;
        position_ = p;
        changedIfShown();
    }
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    Vec2 position() const { return position_; }
    /// Sets the X and Y scale to one value.
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy) {
        if (sx == scaleX_ && sy == scaleY_) return;
        scaleX_ = sx;
        scaleY_ = sy;
        changedIfShown();
    }
    void setScaleX(float s) { setScale(s, scaleY_); }
    void setScaleY(float s) { setScale(scaleX_, s); }
    /// The scale; when X and Y differ this is the X scale.
    float scale() const { return scaleX_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    void setVisible(bool v) {
        if (v == visible_) return;
        visible_ = v;
        pictureChanged();
    }
    bool isVisible() const { return visible_; }
    void setOpacity(std::uint8_t o) {
        if (o == opacity_) return;
        opacity_ = o;
        changedIfShown();
    }
    std::uint8_t opacity() const { return opacity_; }

    /// Size of the node's own content (an image's size for a sprite), unscaled.
    virtual Size contentSize() const { return contentSize_; }
    void setContentSize(Size s) {
        if (s == contentSize_) return;
        contentSize_ = s;
        changedIfShown();
    }

    /// Counts the changes of anything any node draws (placement, visibility, opacity,
    /// image, text, children). The engine draws again only when it moved since its
    /// last draw, so a frame in which nothing visible changed costs no drawing.
    static std::uint64_t pictureChanges() { return pictureChanges_; }
    /// True for nodes whose position is their lower-left origin rather than their
    /// centre (layers, scenes, menus).
    virtual bool positionIsOrigin() const { return false; }
    /// The box the node covers in its parent's space: position, content size, scale.
    /// With scale 0 it is the single point at the position.
    Rect boundingBox() const;
    /// The transform from this node's space to its parent's.
    Transform localTransform() const;
    /// The transform from this node's space to engine points.
    Transform nodeToWorld() const;
    /// A point in engine points, expressed in this node's space.
    Vec2 worldToNode(Vec2 world) const;
    /// Where the node's position (its centre) is, in engine points.
    Vec2 worldPosition() const;
    /// The box the node covers, in engine points.
    Rect worldBoundingBox() const;
    /// True when this node and all its ancestors are visible.
    bool isVisibleInTree() const;

    // --- actions ------------------------------------------------------------
    /// Starts an action on this node; it first advances in the next update.
    void runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    /// Number of actions still running on this node.
    int runningActions() const;

    // --- timers (bound to member functions) ---------------------------------
    /// A repeating timer. If (this, fn) is already scheduled only its interval changes.
    template <class T>
    void schedule(void (T::*fn)(float), double interval) {
        scheduleTimer(static_cast<TimerFn>(fn), interval, true);
    }
    /// A one-shot timer after a delay. If (this, fn) is already scheduled nothing changes.
    template <class T>
    void scheduleOnce(void (T::*fn)(float), double delay) {
        scheduleTimer(static_cast<TimerFn>(fn), delay, false);
    }
    /// Cancels (this, fn); nothing happens when it is not scheduled.
    template <class T>
    void unschedule(void (T::*fn)(float)) {
        unscheduleTimer(static_cast<TimerFn>(fn));
    }
    template <class T>
    bool isScheduled(void (T::*fn)(float)) const {
        return isTimerScheduled(static_cast<TimerFn>(fn));
    }
    void unscheduleAll();

    // --- drawing ------------------------------------------------------------
    /// Draws this node and its subtree. Hidden nodes and their subtrees cost nothing.
    void visit(Renderer& renderer, const Transform& parentToWorld) const;

protected:
    /// Says that something this node draws changed.
    static void pictureChanged() { ++pictureChanges_; }
    /// The same, unless the node itself is hidden (then nothing of it is drawn).
    void changedIfShown() const {
        if (visible_) ++pictureChanges_;
    }
    /// Draws the node's own content in world space. Nodes without content draw nothing.
    virtual void drawSelf(Renderer&, const Transform& /*nodeToWorld*/) const {}
    /// Draws a texture over the node's content box at the node's opacity.
    void drawTexture(Renderer& renderer, const Transform& nodeToWorld, const Texture& texture,
                     Color3 color = {}) const;

private:
    /// Gives this node and its subtree the engine of the tree they join.
    void adoptEngine(Engine& engine);
    void scheduleTimer(TimerFn fn, double interval, bool repeat);
    void unscheduleTimer(TimerFn fn);
    bool isTimerScheduled(TimerFn fn) const;

    std::string name_;
    Engine* engine_ = nullptr;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    mutable std::vector<Node*> drawOrder_;
    mutable bool drawOrderDirty_ = false;
    int zOrder_ = 0;
    Vec2 position_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    Size contentSize_;
    inline static std::uint64_t pictureChanges_ = 0;
};

}  // namespace engine
