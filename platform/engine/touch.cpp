#include "platform/engine/touch.h"

#include <algorithm>

#include "platform/engine/float_text.h"
#include "platform/engine/node.h"

namespace engine {

namespace {
// Far more fingers than a screen holds; beyond it the oldest claim is forgotten.
constexpr std::size_t kMaxClaims = 32;
}  // namespace

const char* kindName(InputEvent::Kind kind) {
    switch (kind) {
        case InputEvent::Kind::Began: return "began";
        case InputEvent::Kind::Moved: return "moved";
        case InputEvent::Kind::Ended: return "ended";
        case InputEvent::Kind::Cancelled: return "cancelled";
        case InputEvent::Kind::Background: return "background";
        case InputEvent::Kind::Foreground: return "foreground";
    }
    return "unknown";
}

std::string formatCoordinate(float value) {
    if (value == 0.0f) value = 0.0f;  // no "-0"
    char buffer[32];
    const auto result = floatToChars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Listeners are known by a serial as well as by their owner, so that a handler
// that removes or replaces listeners (its own included) never leaves dispatch
// holding a stale entry.
struct TouchDispatcher::Entry {
    Node* owner = nullptr;
    std::unique_ptr<TouchListener> listener;
    std::uint64_t serial = 0;
};

struct TouchDispatcher::Claim {
    int touchId = 0;
    std::uint64_t serial = 0;
    Vec2 start;
};

TouchDispatcher::TouchDispatcher() = default;
TouchDispatcher::~TouchDispatcher() = default;

void TouchDispatcher::addListener(Node& owner, std::unique_ptr<TouchListener> listener) {
    removeListener(owner);
    if (!listener) return;
    listeners_.push_back({&owner, std::move(listener), nextSerial_++});
}

void TouchDispatcher::removeListener(const Node& owner) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Entry& e) { return e.owner == &owner; });
    if (it == listeners_.end()) return;
    const std::uint64_t serial = it->serial;
    std::erase_if(claims_, [&](const Claim& c) { return c.serial == serial; });
    // A handler of this listener may be running right now: keep it alive until dispatch returns.
    if (depth_ > 0) retired_.push_back(std::move(it->listener));
    listeners_.erase(it);
}

bool TouchDispatcher::hasListener(const Node& owner) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const Entry& e) { return e.owner == &owner; });
}

TouchDispatcher::Entry* TouchDispatcher::find(std::uint64_t serial) {
    for (Entry& e : listeners_)
        if (e.serial == serial) return &e;
    return nullptr;
}

void TouchDispatcher::forgetTouches() { claims_.clear(); }

// Topmost first is the drawing order reversed: children of z >= 0 (the last
// drawn first), then the node itself, then its children of z < 0.
void TouchDispatcher::collectTopmostFirst(const Node& node) {
    const auto& ordered = node.childrenInDrawOrder();
    std::size_t i = ordered.size();
    while (i > 0 && ordered[i - 1]->zOrder() >= 0) collectTopmostFirst(*ordered[--i]);
    for (const Entry& e : listeners_) {
        if (e.owner == &node) {
            order_.push_back(e.serial);
            break;
        }
    }
    while (i > 0) collectTopmostFirst(*ordered[--i]);
}

void TouchDispatcher::began(Node& root, const InputEvent& event) {
    // A touch id that begins again has lost its end somewhere; start afresh.
    std::erase_if(claims_, [&](const Claim& c) { return c.touchId == event.id; });

    order_.clear();
    if (!listeners_.empty()) collectTopmostFirst(root);
    // Handlers may dispatch again; a nested call gets its own scratch list.
    std::vector<std::uint64_t> order;
    order.swap(order_);

    Touch touch{event.id, event.point, event.point};
    for (const std::uint64_t serial : order) {
        Entry* entry = find(serial);
        if (!entry || !entry->listener->onBegan) continue;
        TouchListener* listener = entry->listener.get();
        const bool claimed = listener->onBegan(touch);
        if (!claimed) continue;
        if (find(serial)) {
            // Touches whose end never comes must not pile up for the life of a scene.
            if (claims_.size() >= kMaxClaims) claims_.erase(claims_.begin());
            claims_.push_back({event.id, serial, event.point});
        }
        if (listener->swallowTouches) break;
    }
    order.clear();
    order_.swap(order);
}

void TouchDispatcher::dispatch(Node& root, const InputEvent& event) {
    ++depth_;
    switch (event.kind) {
        case InputEvent::Kind::Began:
            began(root, event);
            break;
        case InputEvent::Kind::Moved:
        case InputEvent::Kind::Ended:
        case InputEvent::Kind::Cancelled: {
            // The claimers of this touch alone receive it; nobody else does.
            std::vector<std::uint64_t> claimers;
            Vec2 start = event.point;
            for (const Claim& c : claims_) {
                if (c.touchId != event.id) continue;
                claimers.push_back(c.serial);
                start = c.start;
            }
            if (event.kind != InputEvent::Kind::Moved)
                std::erase_if(claims_, [&](const Claim& c) { return c.touchId == event.id; });
            Touch touch{event.id, event.point, start};
            for (const std::uint64_t serial : claimers) {
                Entry* entry = find(serial);
                if (!entry) continue;
                TouchListener& l = *entry->listener;
                if (event.kind == InputEvent::Kind::Moved && l.onMoved) l.onMoved(touch);
                if (event.kind == InputEvent::Kind::Ended && l.onEnded) l.onEnded(touch);
                if (event.kind == InputEvent::Kind::Cancelled && l.onCancelled) l.onCancelled(touch);
            }
            break;
        }
        case InputEvent::Kind::Background:
        case InputEvent::Kind::Foreground:
            break;
    }
    if (--depth_ == 0) retired_.clear();
}

}  // namespace engine
