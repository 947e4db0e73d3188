#pragma once
// Touches and one-by-one listeners. Engine points: origin at the lower left, y up,
// in visible-size units. Listeners are tried topmost node first (the node drawn
// last); a listener whose began handler returns true claims the touch and alone
// receives its moves and its end.

#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/geometry.h"

namespace engine {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;       // where the touch is now
    Vec2 startLocation;  // where it began
    Vec2 getLocation() const { return location; }
};

/// One raw input event as it arrives, before dispatch.
struct InputEvent {
    enum class Kind { Began, Moved, Ended, Cancelled, Background, Foreground };
    Kind kind = Kind::Began;
    int id = 0;
    Vec2 point;
};

const char* kindName(InputEvent::Kind kind);  // "began", "moved", ..., "foreground"

/// A coordinate as the trace and replay files write it: the shortest text that
/// reads back as exactly the same float ("512", "0.5", "383.25").
std::string formatCoordinate(float value);

class TouchListener {
public:
    std::function<bool(Touch&)> onBegan;
    std::function<void(Touch&)> onMoved;
    std::function<void(Touch&)> onEnded;
    std::function<void(Touch&)> onCancelled;
    /// A swallowing listener keeps a touch it claimed from the listeners below it.
    bool swallowTouches = true;
};

class TouchDispatcher {
public:
    TouchDispatcher();
    ~TouchDispatcher();

    /// Adds a listener that lives as long as its node and is tried in the node's
    /// drawing order. A node may own at most one listener.
    void addListener(Node& owner, std::unique_ptr<TouchListener> listener);
    void removeListener(const Node& owner);
    bool hasListener(const Node& owner) const;

    /// Delivers one touch event to the listeners of nodes under `root`.
    void dispatch(Node& root, const InputEvent& event);
    /// Forgets every claimed touch (when the scene changes).
    void forgetTouches();

    /// True while a handler is running.
    bool dispatching() const { return depth_ > 0; }

private:
    struct Entry;
    struct Claim;
    void began(Node& root, const InputEvent& event);
    void collectTopmostFirst(const Node& node);
    Entry* find(std::uint64_t serial);
    std::vector<Entry> listeners_;
    std::vector<Claim> claims_;
    std::vector<std::uint64_t> order_;  // scratch: listener serials, topmost first
    std::vector<std::unique_ptr<TouchListener>> retired_;  // removed while their handler may run
    std::uint64_t nextSerial_ = 1;
    int depth_ = 0;
};

}  // namespace engine
