#pragma once
// The running scene's tree as JSON: each node as {"name", "type", "image" or
// "text", "x", "y", "scale_x", "scale_y", "visible", "opacity", "z", "children"},
// positions in the parent's space.

#include <string>

namespace engine {

class Node;

/// The tree under `root` (children in the order added), pretty-printed with two spaces,
/// ending with a newline.
std::string dumpNodeTree(const Node& root);

}  // namespace engine
