#pragma once
// Timed changes of a node: move-to, scale-to, fade-out, blink, sequence, repeat
// forever. An action of length T ends at the first update at which its
// accumulated time reaches T (to within 1e-9 s); time left over after a step of
// a sequence or a repetition goes on to the next one in the same update.

#include <memory>
#include <vector>

#include "platform/engine/geometry.h"

namespace engine {

class Node;

class Action {
public:
    virtual ~Action() = default;
    /// Binds the action to its node and takes the node's current state as the start.
    virtual void start(Node& target);
    /// Advances by dt seconds.
    virtual void step(double dt) = 0;
    virtual bool isDone() const = 0;
    /// A fresh copy, not started (used to repeat).
    virtual std::unique_ptr<Action> clone() const = 0;
    Node* target() const { return target_; }

protected:
    Node* target_ = nullptr;
};

/// An action with a fixed duration that maps progress t in [0, 1] to a state.
class TimedAction : public Action {
public:
    explicit TimedAction(double duration) : duration_(duration) {}
    void start(Node& target) override;
    void step(double dt) override;
    bool isDone() const override { return done_; }
    double duration() const { return duration_; }
    /// Seconds of the last step that were not needed to finish (0 while running).
    double leftover() const { return leftover_; }

protected:
    virtual void update(float t) = 0;
    /// For composite actions that run their own steps: records how the last step ended.
    void setProgress(bool done, double leftover) { done_ = done; leftover_ = leftover; }

private:
    double duration_;
    double elapsed_ = 0.0;
    double leftover_ = 0.0;
    bool done_ = false;
};

class MoveTo final : public TimedAction {
public:
    MoveTo(double duration, Vec2 to) : TimedAction(duration), to_(to) {}
    static std::unique_ptr<MoveTo> create(double duration, Vec2 to) { return std::make_unique<MoveTo>(duration, to); }
    void start(Node& target) override;
    std::unique_ptr<Action> clone() const override { return create(duration(), to_); }

protected:
    void update(float t) override;

private:
    Vec2 from_, to_;
};

/// Scales to one uniform value (or to separate X and Y values).
class ScaleTo final : public TimedAction {
public:
    ScaleTo(double duration, float sx, float sy) : TimedAction(duration), toX_(sx), toY_(sy) {}
    static std::unique_ptr<ScaleTo> create(double duration, float s) { return std::make_unique<ScaleTo>(duration, s, s); }
    static std::unique_ptr<ScaleTo> create(double duration, float sx, float sy) {
        return std::make_unique<ScaleTo>(duration, sx, sy);
    }
    void start(Node& target) override;
    std::unique_ptr<Action> clone() const override { return create(duration(), toX_, toY_); }

protected:
    void update(float t) override;

private:
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

class FadeOut final : public TimedAction {
public:
    explicit FadeOut(double duration) : TimedAction(duration) {}
    static std::unique_ptr<FadeOut> create(double duration) { return std::make_unique<FadeOut>(duration); }
    void start(Node& target) override;
    std::unique_ptr<Action> clone() const override { return create(duration()); }

protected:
    void update(float t) override;

private:
    float from_ = 255;
};

/// Toggles visibility `blinks` times over the duration, then gives the node back
/// the visibility it had when the blink began.
class Blink final : public TimedAction {
public:
    Blink(double duration, int blinks) : TimedAction(duration), blinks_(blinks) {}
    static std::unique_ptr<Blink> create(double duration, int blinks) { return std::make_unique<Blink>(duration, blinks); }
    void start(Node& target) override;
    std::unique_ptr<Action> clone() const override { return create(duration(), blinks_); }

protected:
    void update(float t) override;

private:
    int blinks_;
    bool startVisible_ = true;
};

/// Runs timed actions one after the other.
class Sequence final : public TimedAction {
public:
    explicit Sequence(std::vector<std::unique_ptr<TimedAction>> steps);
    template <class... A>
    static std::unique_ptr<Sequence> create(std::unique_ptr<A>... steps) {
        std::vector<std::unique_ptr<TimedAction>> list;
        (list.push_back(std::move(steps)), ...);
        return std::make_unique<Sequence>(std::move(list));
    }
    void start(Node& target) override;
    void step(double dt) override;
    bool isDone() const override { return index_ >= steps_.size(); }
    std::unique_ptr<Action> clone() const override;

protected:
    void update(float) override {}

private:
    std::vector<std::unique_ptr<TimedAction>> steps_;
    std::size_t index_ = 0;
};

/// Repeats a timed action forever; never done.
class RepeatForever final : public Action {
public:
    explicit RepeatForever(std::unique_ptr<TimedAction> inner) : inner_(std::move(inner)) {}
    static std::unique_ptr<RepeatForever> create(std::unique_ptr<TimedAction> inner) {
        return std::make_unique<RepeatForever>(std::move(inner));
    }
    void start(Node& target) override;
    void step(double dt) override;
    bool isDone() const override { return false; }
    std::unique_ptr<Action> clone() const override;

private:
    std::unique_ptr<TimedAction> inner_;
};

}  // namespace engine
