#include "platform/engine/node_dump.h"

#include <nlohmann/json.hpp>

#include "platform/engine/float_text.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/node.h"
#include "platform/engine/sprite.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// A float widened to double prints with noise (0.1f as 0.10000000149011612); going through
// the float's shortest text keeps the dump readable and still exact for the float.
double readable(float value) {
    char text[32];
    auto [end, ec] = floatToChars(text, text + sizeof text, value);
    double widened = static_cast<double>(value);
    if (ec == std::errc()) floatFromChars(text, end, widened);
    return widened;
}

Json dumpNode(const Node& node) {
    Json out;
    out["name"] = node.name();
    out["type"] = node.typeName();
    if (const auto* sprite = dynamic_cast<const Sprite*>(&node)) {
        out["image"] = sprite->imageFile();
    } else if (const auto* item = dynamic_cast<const MenuItem*>(&node)) {
        out["image"] = item->imageFile();
    } else if (const auto* label = dynamic_cast<const Label*>(&node)) {
        out["text"] = label->string();
    }
    out["x"] = readable(node.position().x);
    out["y"] = readable(node.position().y);
    out["scale_x"] = readable(node.scaleX());
    out["scale_y"] = readable(node.scaleY());
    out["visible"] = node.isVisible();
    out["opacity"] = node.opacity();
    out["z"] = node.zOrder();
    Json children = Json::array();
    for (const auto& child : node.children()) children.push_back(dumpNode(*child));
    out["children"] = std::move(children);
    return out;
}

}  // namespace

std::string dumpNodeTree(const Node& root) {
    // Names and texts come from the game; bytes that are not UTF-8 are replaced, not thrown on.
    return dumpNode(root).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace engine
